/*
 * Maps each QuotaUnit to its stable raw string and back, and to the word written after an amount.
 * Decoding reads a string and looks it up with quotaUnitFromRawValue.
 */
#include "model/QuotaUnit.h"

#include <string>

namespace tallyglass {

std::string_view rawValue(QuotaUnit unit) {
    switch (unit) {
        case QuotaUnit::requests: return "requests";
        case QuotaUnit::tokens: return "tokens";
        case QuotaUnit::usd: return "usd";
        case QuotaUnit::credits: return "credits";
        case QuotaUnit::percent: return "percent";
    }
    // Reached only by a value outside the five cases.
    return "requests";
}

// The reverse lookup goes through rawValue, so the two directions cannot drift apart. The match is
// exact and case-sensitive: "USD" finds nothing.
std::optional<QuotaUnit> quotaUnitFromRawValue(std::string_view raw) {
    for (QuotaUnit unit :
         {QuotaUnit::requests, QuotaUnit::tokens, QuotaUnit::usd, QuotaUnit::credits, QuotaUnit::percent}) {
        if (rawValue(unit) == raw) return unit;
    }
    return std::nullopt;
}

std::optional<std::string_view> unitWord(QuotaUnit unit) {
    switch (unit) {
        case QuotaUnit::requests: return "requests";
        case QuotaUnit::tokens: return "tokens";
        case QuotaUnit::credits: return "credits";
        // The amount's own text already carries the unit ("$4.10", "45%").
        case QuotaUnit::usd:
        case QuotaUnit::percent: return std::nullopt;
    }
    return std::nullopt;
}

QuotaUnit Decodable<QuotaUnit>::decode(const Decoder& d) {
    const std::string raw = d.decode<std::string>();
    if (const auto unit = quotaUnitFromRawValue(raw)) return *unit;
    // An unknown string is reported through the decoder's dataCorrupted, with the raw text in its
    // message.
    d.dataCorrupted("Cannot initialize QuotaUnit from invalid String value " + raw);
}

}  // namespace tallyglass
