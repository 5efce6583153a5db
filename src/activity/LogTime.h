#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// The logs' timestamps: UTC in ISO 8601 ("2026-03-14T09:26:53.120Z"). Parsed by hand —
// every counted line has one — with fractions and an explicit "+00:00" allowed.
std::optional<std::int64_t> parseLogTimestamp(std::string_view text);

// The calendar day in the local time zone (the TZ variable, else /etc/localtime) as
// YYYYMMDD, which sorts and compares as days do.
int localDay(std::int64_t epochSeconds);

// The start of local day `day` (YYYYMMDD) as epoch seconds.
std::int64_t localDayStart(int day);

// `day` moved by `days` calendar days.
int addDays(int day, int days);

// "2026-03-14" for 20260314, and back (none for anything else).
std::string formatDay(int day);
std::optional<int> parseDay(std::string_view text);

}  // namespace tallyglass
