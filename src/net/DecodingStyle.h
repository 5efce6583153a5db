#pragma once

#include "model/Date.h"
#include "model/Decoder.h"

#include <optional>
#include <string_view>

namespace tallyglass {

// A configured JSON decoder: a new one is built for every decode.
struct JSONDecoder {
    DecoderOptions options;

    template <class T>
    T decode(std::string_view bytes) const {
        return decodeJSON<T>(bytes, options);
    }
};

// How one service's JSON keys and dates are read.
struct DecodingStyle {
    enum class Keys { asWritten, convertFromSnakeCase };
    enum class Dates { iso8601, flexibleISO8601, none };

    Keys keys = Keys::asWritten;
    Dates dates = Dates::none;

    JSONDecoder makeDecoder() const;

    // The first reading of text as an internet date-time with fractional seconds, then
    // without, then as a bare day (midnight UTC); no date when none accepts it. The text
    // is taken exactly as given: no trimming, no case folding.
    static std::optional<Date> parseISO(std::string_view text);

    friend bool operator==(const DecodingStyle&, const DecodingStyle&) = default;
};

}  // namespace tallyglass
