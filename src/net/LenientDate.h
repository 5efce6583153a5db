#pragma once

#include "model/Date.h"
#include "model/Decoder.h"

#include <optional>

namespace tallyglass {

// A date field that arrives as a number (seconds since 1970, taken as is), as an ISO
// text, or as anything else. Reading it never fails the enclosing record: what cannot be
// read is simply absent.
struct LenientDate {
    std::optional<Date> value;

    friend bool operator==(const LenientDate&, const LenientDate&) = default;
};

template <>
struct Decodable<LenientDate> {
    static LenientDate decode(const Decoder& d);
};

}  // namespace tallyglass
