/*
 * Converts between the logs' ISO 8601 timestamps, epoch seconds and calendar days held as YYYYMMDD
 * integers. Timestamps are read field by field at fixed positions and turned into seconds through
 * a day count from 1970-01-01. localDay and localDayStart go through the C library's local zone,
 * while addDays works in UTC so a zone change cannot shift the date.
 */
#include "activity/LogTime.h"

#include <cstdio>
#include <ctime>

namespace tallyglass {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(int y, unsigned m, unsigned d) {
    // A January or February date counts as the end of the previous year, which puts the leap day
    // last. For 1970-01-01 the year becomes 1969, giving era 4, yoe 369, doy 306 and doe 135080,
    // and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Returns false rather than reading past the end, so callers can test digits before they check the
// text's length.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::optional<std::int64_t> parseLogTimestamp(std::string_view text) {
    int year, month, day, hour, minute, second;
    if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != ' ') ||
        !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
        !digits(text, 17, 2, second))
        return std::nullopt;
    // Each month accepts a day up to 31, and a second of 60 is let through.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    std::size_t at = 19;
    // Digits after the point are skipped, not kept, so the result is in whole seconds.
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    }
    int offsetSeconds = 0;
    const std::string_view zone = text.substr(at);
    if (zone == "Z" || zone.empty()) {
        offsetSeconds = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int zh, zm;
        if (!digits(zone, 1, 2, zh) || !digits(zone, 4, 2, zm)) return std::nullopt;
        // "+05:30" gives 19800, which is subtracted below, so 05:30 at that offset becomes 00:00
        // UTC.
        offsetSeconds = (zh * 3600 + zm * 60) * (zone[0] == '+' ? 1 : -1);
    } else {
        return std::nullopt;
    }
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
           minute * 60 + second - offsetSeconds;
}

int localDay(std::int64_t epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    // 14 March 2026 becomes 2026 * 10000 + 3 * 100 + 14 = 20260314.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

std::int64_t localDayStart(int day) {
    std::tm local{};
    local.tm_year = day / 10000 - 1900;
    local.tm_mon = day / 100 % 100 - 1;
    local.tm_mday = day % 100;
    local.tm_hour = 0;
    local.tm_isdst = -1;  // let the zone's rules say whether midnight was summer time
    return static_cast<std::int64_t>(mktime(&local));
}

int addDays(int day, int days) {
    // Noon UTC of the same calendar date, moved by whole days, cannot cross a date line.
    const std::int64_t base =
        daysFromCivil(day / 10000, static_cast<unsigned>(day / 100 % 100), static_cast<unsigned>(day % 100));
    // For 20260228 moved by 1, noon UTC of the next day reads back as 20260301, since 2026 has no
    // leap day.
    const std::time_t t = static_cast<std::time_t>((base + days) * 86400 + 43200);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return (utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
}

std::string formatDay(int day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day / 10000, day / 100 % 100, day % 100);
    return text;
}

std::optional<int> parseDay(std::string_view text) {
    int year, month, day;
    // Only exactly ten characters pass, so trailing text or a time after the date is refused.
    if (text.size() != 10 || !digits(text, 0, 4, year) || text[4] != '-' || !digits(text, 5, 2, month) ||
        text[7] != '-' || !digits(text, 8, 2, day) || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    return year * 10000 + month * 100 + day;
}

}  // namespace tallyglass
