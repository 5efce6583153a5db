#include "model/DateTexts.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>

namespace tallyglass::DateTexts {
namespace {

// ICU formatters are costly to build and DateFormat and Calendar are not safe to use
// from two threads at once, so one set is built lazily and used under a lock. The
// callers (the label timer, card redraws) format a handful of dates at a time.
struct Formatters {
    icu::Locale locale;
    std::unique_ptr<icu::TimeZone> zone;
    std::unique_ptr<icu::DateFormat> mediumDate;
    std::unique_ptr<icu::DateFormat> mediumDateUTC;
    std::unique_ptr<icu::DateFormat> mediumDateShortTime;
    std::unique_ptr<icu::DateFormat> shortTime;
    std::unique_ptr<icu::Calendar> calendar;
    std::unique_ptr<icu::RelativeDateTimeFormatter> relative;
};

std::mutex mutex;
Overrides overrides;                     // guarded by mutex
std::unique_ptr<Formatters> formatters;  // guarded by mutex; null until first use

icu::Locale userLocale() {
    std::optional<std::string> id = overrides.localeID;
    if (!id) {
        id = localeIDFromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_TIME"), std::getenv("LANG"));
    }
    if (id) {
        icu::Locale locale(id->c_str());
        if (!locale.isBogus()) return locale;
    }
    return icu::Locale::getDefault();
}

std::unique_ptr<icu::TimeZone> userTimeZone() {
    if (overrides.timeZoneID) {
        return std::unique_ptr<icu::TimeZone>(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*overrides.timeZoneID)));
    }
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
}

std::unique_ptr<icu::DateFormat> dateFormat(icu::DateFormat* created, const icu::TimeZone& zone) {
    std::unique_ptr<icu::DateFormat> format(created);
    if (format) format->setTimeZone(zone);
    return format;
}

std::unique_ptr<Formatters> buildFormatters() {
    auto f = std::make_unique<Formatters>();
    f->locale = userLocale();
    f->zone = userTimeZone();
    const icu::Locale& locale = f->locale;
    const icu::TimeZone& zone = *f->zone;

    using Style = icu::DateFormat::EStyle;
    f->mediumDate = dateFormat(icu::DateFormat::createDateInstance(Style::kMedium, locale), zone);
    f->mediumDateUTC =
        dateFormat(icu::DateFormat::createDateInstance(Style::kMedium, locale), *icu::TimeZone::getGMT());
    f->mediumDateShortTime =
        dateFormat(icu::DateFormat::createDateTimeInstance(Style::kMedium, Style::kShort, locale), zone);
    f->shortTime = dateFormat(icu::DateFormat::createTimeInstance(Style::kShort, locale), zone);

    UErrorCode status = U_ZERO_ERROR;
    f->calendar.reset(icu::Calendar::createInstance(zone, locale, status));
    if (U_FAILURE(status)) f->calendar.reset();

    status = U_ZERO_ERROR;
    auto relative = std::make_unique<icu::RelativeDateTimeFormatter>(locale, nullptr, UDAT_STYLE_LONG,
                                                                     UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_SUCCESS(status)) f->relative = std::move(relative);
    return f;
}

Formatters& current() {
    if (!formatters) formatters = buildFormatters();
    return *formatters;
}

UDate icuDate(Date date) { return date.timeIntervalSince1970() * 1000.0; }

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Only reached when ICU could not build a formatter (its data missing): a plain,
// unambiguous UTC text is better than none.
std::string fallbackText(Date date, bool withDay, bool withTime) {
    using namespace std::chrono;
    const sys_seconds t{seconds{static_cast<long long>(std::floor(date.timeIntervalSince1970()))}};
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss hms{t - day};
    char buffer[40];
    if (withDay && withTime) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d UTC", int(ymd.year()), unsigned(ymd.month()),
                      unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()));
    } else if (withDay) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()),
                      unsigned(ymd.day()));
    } else {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d UTC", int(hms.hours().count()), int(hms.minutes().count()));
    }
    return buffer;
}

// A date outside what ICU's calendar can hold (only bad input produces one) is written
// as nothing rather than as a made-up day. ICU's limit is about ±5.8 million years.
bool writable(Date date) { return std::fabs(date.timeIntervalSince1970()) < 1.8e14; }

std::string format(const std::unique_ptr<icu::DateFormat>& formatter, Date date, bool withDay, bool withTime) {
    if (!writable(date)) return {};
    if (!formatter) return fallbackText(date, withDay, withTime);
    icu::UnicodeString text;
    formatter->format(icuDate(date), text);
    return utf8(text);
}

// How `relative` chooses its unit. The difference is split into calendar fields in the
// user's time zone — years, months, weeks, days, hours, minutes, seconds, each taken
// whole before the next — and the largest non-zero field is the unit, as the platform's
// relative formatter does. Its value is rounded away from zero when the next smaller
// field reaches half a unit (6 months, 2 weeks, 4 days, 12 hours, 30 minutes, 30
// seconds), so an estimate of "5 hours" that is computed a moment before it is shown
// still reads "in 5 hours" and not "in 4 hours". A value rounded up to a whole larger
// unit is written in that unit (23 h 40 min is "tomorrow", 59 min 40 s "in 1 hour").
// ICU's named format then supplies "tomorrow", "yesterday", "next week", "now" where
// the locale has such a word, and "in 3 hours" / "5 minutes ago" otherwise.
struct RelativeStep {
    UCalendarDateFields field;
    URelativeDateTimeUnit unit;
    int roundFrom;    // the next smaller field's value from which this one rounds up
    int wholeLarger;  // this field's value that makes one of the next larger unit
};
constexpr RelativeStep relativeSteps[] = {
    {UCAL_YEAR, UDAT_REL_UNIT_YEAR, 6, 0},         {UCAL_MONTH, UDAT_REL_UNIT_MONTH, 2, 12},
    {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK, 4, 0},  // at most 4 weeks remain in a month
    {UCAL_DATE, UDAT_REL_UNIT_DAY, 12, 7},         {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR, 30, 24},
    {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE, 30, 60},   {UCAL_SECOND, UDAT_REL_UNIT_SECOND, 0, 60},
};
constexpr std::size_t relativeStepCount = std::size(relativeSteps);

struct RelativeOffset {
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    int value = 0;
};

std::optional<RelativeOffset> relativeOffset(icu::Calendar& calendar, Date target, Date now) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(icuDate(now), status);
    int fields[relativeStepCount] = {};
    for (std::size_t i = 0; i < relativeStepCount; ++i) {
        // fieldDifference moves the calendar on by the whole amount it returns.
        fields[i] = calendar.fieldDifference(icuDate(target), relativeSteps[i].field, status);
    }
    if (U_FAILURE(status)) return std::nullopt;

    for (std::size_t i = 0; i < relativeStepCount; ++i) {
        if (fields[i] == 0) continue;
        const int sign = fields[i] < 0 ? -1 : 1;
        int value = fields[i];
        const int roundFrom = relativeSteps[i].roundFrom;
        if (roundFrom > 0 && i + 1 < relativeStepCount && std::abs(fields[i + 1]) >= roundFrom) {
            value += sign;
        }
        const int wholeLarger = relativeSteps[i].wholeLarger;
        if (wholeLarger > 0 && i > 0 && std::abs(value) >= wholeLarger) {
            return RelativeOffset{relativeSteps[i - 1].unit, sign};
        }
        return RelativeOffset{relativeSteps[i].unit, value};
    }
    return RelativeOffset{};
}

}  // namespace

std::optional<std::string> localeIDFromEnvironment(const char* lcAll, const char* lcTime, const char* lang) {
    for (const char* value : {lcAll, lcTime, lang}) {
        if (value == nullptr || *value == '\0') continue;
        std::string_view id(value);
        id = id.substr(0, id.find_first_of(".@"));
        if (id.empty() || id == "C" || id == "POSIX") return "en_US_POSIX";
        return std::string(id);
    }
    return std::nullopt;
}

void setOverrides(Overrides newOverrides) {
    std::lock_guard lock(mutex);
    overrides = std::move(newOverrides);
    formatters.reset();
}

std::string abbreviatedDate(Date date, Zone zone) {
    std::lock_guard lock(mutex);
    Formatters& f = current();
    return format(zone == Zone::utc ? f.mediumDateUTC : f.mediumDate, date, true, false);
}

std::string abbreviatedDateShortTime(Date date) {
    std::lock_guard lock(mutex);
    return format(current().mediumDateShortTime, date, true, true);
}

std::string shortTime(Date date) {
    std::lock_guard lock(mutex);
    return format(current().shortTime, date, false, true);
}

std::string relative(Date target, Date now) {
    if (!writable(target) || !writable(now)) return {};
    std::lock_guard lock(mutex);
    Formatters& f = current();
    if (!f.calendar || !f.relative) return fallbackText(target, true, true);
    const auto offset = relativeOffset(*f.calendar, target, now);
    if (!offset) return fallbackText(target, true, true);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    f.relative->format(static_cast<double>(offset->value), offset->unit, text, status);
    if (U_FAILURE(status)) return fallbackText(target, true, true);
    return utf8(text);
}

}  // namespace tallyglass::DateTexts
