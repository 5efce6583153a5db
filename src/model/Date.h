#pragma once

#include <compare>

namespace tallyglass {

// A point in time, kept as seconds since 2001-01-01T00:00:00Z. Every JSON form the
// program writes counts from that reference, so a double keeps them exact on a round trip.
struct Date {
    double timeIntervalSinceReferenceDate = 0;

    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double referenceDateOffsetFrom1970 = 978307200.0;

    static Date now();
    static constexpr Date fromTimeIntervalSince1970(double seconds) {
        return Date{seconds - referenceDateOffsetFrom1970};
    }
    constexpr double timeIntervalSince1970() const {
        return timeIntervalSinceReferenceDate + referenceDateOffsetFrom1970;
    }
    constexpr Date addingTimeInterval(double seconds) const { return Date{timeIntervalSinceReferenceDate + seconds}; }
    constexpr double timeIntervalSince(Date other) const {
        return timeIntervalSinceReferenceDate - other.timeIntervalSinceReferenceDate;
    }

    friend constexpr auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace tallyglass
