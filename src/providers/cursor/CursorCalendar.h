#pragma once

#include "model/Date.h"

#include <optional>
#include <string>

// Gregorian calendar arithmetic in a time zone (ICU).
//
// Every function takes the zone as an Olson id; an absent id means the user's zone (TZ,
// else /etc/localtime). An id ICU does not know counts as GMT, as ICU treats it.
namespace tallyglass::CursorCalendar {

struct MonthOfYear {
    int month = 1;  // 1...12
    int year = 2000;
};

// The month and year that `date` falls in; none when the calendar cannot place the date.
std::optional<MonthOfYear> monthOfYear(Date date, const std::optional<std::string>& timeZoneID);

// One calendar month after `date` at the same wall-clock time; a day the next month does
// not have is clamped to its last day (January 31 gives February 28 or 29, never March).
// None when the calendar cannot place the date.
std::optional<Date> addingOneMonth(Date date, const std::optional<std::string>& timeZoneID);

}  // namespace tallyglass::CursorCalendar
