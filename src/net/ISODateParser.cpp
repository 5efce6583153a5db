/*
 * Parses three strict date forms by fixed character positions. dayStart checks yyyy-MM-dd against
 * the std::chrono calendar and turns it into seconds since 1970. internetDateTime adds the time of
 * day, an optional fraction and a Z or ±hh:mm offset. The public functions choose whether the
 * fraction is required and reject any trailing text.
 */
#include "net/ISODateParser.h"

#include <chrono>

namespace tallyglass::ISODateParser {
namespace {

// Reads exactly `digits` ASCII digits at pos.
std::optional<int> number(std::string_view text, std::size_t pos, std::size_t digits) {
    // The bounds check comes first, so a short text fails instead of reading past its end.
    if (pos + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = pos; i < pos + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        // Callers ask for at most four digits, so value stays below 10000 and cannot overflow int.
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool expect(std::string_view text, std::size_t pos, char c) { return pos < text.size() && text[pos] == c; }

// Seconds since 1970 at midnight UTC of yyyy-MM-dd starting at pos, if a real day.
std::optional<double> dayStart(std::string_view text, std::size_t pos) {
    const auto y = number(text, pos, 4);
    const auto m = number(text, pos + 5, 2);
    const auto d = number(text, pos + 8, 2);
    // The separators are checked as well, so "2025/03/14" fails at pos + 4.
    if (!y || !m || !d || !expect(text, pos + 4, '-') || !expect(text, pos + 7, '-')) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*m)}, std::chrono::day{static_cast<unsigned>(*d)}};
    // ok() rejects impossible dates such as 2025-02-29, month 13 or day 00.
    if (!ymd.ok()) return std::nullopt;
    // sys_days counts days from 1970-01-01; 1970-01-02 is 1 day, giving 86400.0.
    return static_cast<double>(sys_days{ymd}.time_since_epoch().count()) * 86400.0;
}

std::optional<Date> internetDateTime(std::string_view text, bool fractional) {
    const auto midnight = dayStart(text, 0);
    if (!midnight || !expect(text, 10, 'T')) return std::nullopt;
    const auto hh = number(text, 11, 2);
    const auto mm = number(text, 14, 2);
    const auto ss = number(text, 17, 2);
    // Seconds are capped at 59, so a leap second such as 23:59:60 is rejected.
    if (!hh || !mm || !ss || !expect(text, 13, ':') || !expect(text, 16, ':') || *hh > 23 || *mm > 59 || *ss > 59) {
        return std::nullopt;
    }
    std::size_t pos = 19;
    double fraction = 0;
    if (fractional) {
        if (!expect(text, pos, '.')) return std::nullopt;
        ++pos;
        double scale = 0.1;
        const std::size_t firstDigit = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        // A dot with no digits fails; ".589" adds 0.5 + 0.08 + 0.009.
        if (pos == firstDigit) return std::nullopt;
    }
    double offset = 0;
    if (expect(text, pos, 'Z')) {
        ++pos;
    } else if (expect(text, pos, '+') || expect(text, pos, '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        const auto oh = number(text, pos + 1, 2);
        const auto om = number(text, pos + 4, 2);
        if (!oh || !om || !expect(text, pos + 3, ':') || *oh > 23 || *om > 59) return std::nullopt;
        // The offset is subtracted later: "+02:00" gives 7200, so 09:26+02:00 becomes 07:26 UTC.
        offset = sign * (*oh * 3600.0 + *om * 60.0);
        pos += 6;
    } else {
        return std::nullopt;
    }
    // Any text after the zone, even a space, makes the whole value unreadable.
    if (pos != text.size()) return std::nullopt;
    const double seconds = *midnight + *hh * 3600.0 + *mm * 60.0 + *ss + fraction - offset;
    return Date::fromTimeIntervalSince1970(seconds);
}

}  // namespace

std::optional<Date> isoFractional(std::string_view text) { return internetDateTime(text, true); }

std::optional<Date> isoPlain(std::string_view text) { return internetDateTime(text, false); }

std::optional<Date> day(std::string_view text) {
    // The exact length of 10 stops a full timestamp from passing as its date prefix.
    if (text.size() != 10) return std::nullopt;
    const auto midnight = dayStart(text, 0);
    if (!midnight) return std::nullopt;
    return Date::fromTimeIntervalSince1970(*midnight);
}

}  // namespace tallyglass::ISODateParser
