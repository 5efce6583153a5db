#include "providers/cursor/CursorCalendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace tallyglass::CursorCalendar {
namespace {

// A fresh calendar per call: ICU calendars must not be shared between threads, and the
// fetch flow reads the calendar from several child requests at once.
std::unique_ptr<icu::Calendar> calendarAt(Date date, const std::optional<std::string>& timeZoneID) {
    icu::TimeZone* zone = timeZoneID ? icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*timeZoneID))
                                     : icu::TimeZone::createDefault();
    if (zone == nullptr) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);  // adopts zone
    if (U_FAILURE(status)) return nullptr;
    // A lenient calendar would silently pin a date outside its range to the range's end.
    calendar->setLenient(false);
    const double millis = date.timeIntervalSince1970() * 1000.0;
    if (!std::isfinite(millis)) return nullptr;
    calendar->setTime(millis, status);
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

}  // namespace

std::optional<MonthOfYear> monthOfYear(Date date, const std::optional<std::string>& timeZoneID) {
    const auto calendar = calendarAt(date, timeZoneID);
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    MonthOfYear result;
    result.month = calendar->get(UCAL_MONTH, status) + 1;  // ICU counts months from 0
    result.year = calendar->get(UCAL_YEAR, status);
    if (U_FAILURE(status)) return std::nullopt;
    return result;
}

std::optional<Date> addingOneMonth(Date date, const std::optional<std::string>& timeZoneID) {
    const auto calendar = calendarAt(date, timeZoneID);
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The calendar works in whole milliseconds; keep the rest of the fraction.
    const double millis = date.timeIntervalSince1970() * 1000.0;
    const double subMillis = millis - std::floor(millis);
    // add() pins the day of month to the new month's length instead of rolling over.
    calendar->add(UCAL_MONTH, 1, status);
    const UDate later = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return Date::fromTimeIntervalSince1970((later + subMillis) / 1000.0);
}

}  // namespace tallyglass::CursorCalendar
