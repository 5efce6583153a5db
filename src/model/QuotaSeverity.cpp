#include "model/QuotaSeverity.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>

namespace tallyglass {

std::string_view rawValue(QuotaSeverity severity) {
    switch (severity) {
        case QuotaSeverity::normal: return "normal";
        case QuotaSeverity::warning: return "warning";
        case QuotaSeverity::critical: return "critical";
    }
    return "normal";
}

std::optional<QuotaSeverity> quotaSeverityFromRawValue(std::string_view raw) {
    for (QuotaSeverity severity : {QuotaSeverity::normal, QuotaSeverity::warning, QuotaSeverity::critical}) {
        if (rawValue(severity) == raw) return severity;
    }
    return std::nullopt;
}

std::optional<QuotaSeverity> quotaSeverity(std::optional<std::string_view> vendor) {
    // No word in the table is anywhere near this long, even before lower-casing
    // shrinks a few multi-byte letters (the Kelvin sign becomes "k").
    if (!vendor || vendor->size() > 256) return std::nullopt;
    // Lower-cased with the root locale: under a Turkish user locale "CRITICAL" would
    // otherwise become "crıtıcal" and match nothing.
    std::string word;
    icu::UnicodeString::fromUTF8(icu::StringPiece(vendor->data(), static_cast<int32_t>(vendor->size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(word);

    if (word == "normal" || word == "ok" || word == "none") return QuotaSeverity::normal;
    if (word == "warning" || word == "warn" || word == "approaching_limit") {
        return QuotaSeverity::warning;
    }
    if (word == "critical" || word == "exceeded" || word == "reached_limit" || word == "severe") {
        return QuotaSeverity::critical;
    }
    return std::nullopt;
}

QuotaSeverity Decodable<QuotaSeverity>::decode(const Decoder& d) {
    const std::string raw = d.decode<std::string>();
    if (const auto severity = quotaSeverityFromRawValue(raw)) return *severity;
    d.dataCorrupted("Cannot initialize QuotaSeverity from invalid String value " + raw);
}

}  // namespace tallyglass
