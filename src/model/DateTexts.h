#pragma once

// Dates written for people: every locale-dependent date text of the program comes from
// here, so that one locale and one time zone rule applies everywhere.
//
// The locale follows the C library's order for date formatting — LC_ALL, then LC_TIME,
// then LANG — rather than ICU's own choice, which ignores LC_TIME. The time zone is ICU's
// default: TZ, else /etc/localtime. All texts are UTF-8; ICU's own characters are kept
// (en_US writes U+202F NARROW NO-BREAK SPACE before AM/PM).
//
// Safe to call from any thread; the formatters are built once and shared under a lock.

#include "model/Date.h"

#include <optional>
#include <string>

namespace tallyglass::DateTexts {

// Which time zone a date is written in.
enum class Zone {
    user,  // the user's time zone
    utc,   // UTC, for periods a service defines in UTC
};

// Medium date: "Mar 14, 2025".
std::string abbreviatedDate(Date date, Zone zone = Zone::user);
// Medium date and short time: "Mar 14, 2025, 9:26 AM".
std::string abbreviatedDateShortTime(Date date);
// Short time: "9:26 AM".
std::string shortTime(Date date);
// target relative to now in words: "in 3 hours", "tomorrow", "5 minutes ago", "now".
std::string relative(Date target, Date now);

// Pins the locale (an ICU id such as "en_US") and the time zone (an Olson id such as
// "UTC"); an absent value follows the environment again. Meant for tests and previews.
struct Overrides {
    std::optional<std::string> localeID;
    std::optional<std::string> timeZoneID;
};
void setOverrides(Overrides overrides);

// The ICU locale id the environment asks for: the first non-empty of LC_ALL, LC_TIME and
// LANG, without its codeset and modifier ("de_DE.UTF-8@euro" -> "de_DE"); "C" and
// "POSIX" are "en_US_POSIX". Absent when none is set.
std::optional<std::string> localeIDFromEnvironment(const char* lcAll, const char* lcTime, const char* lang);

}  // namespace tallyglass::DateTexts
