#pragma once

#include "model/Decoder.h"

#include <optional>
#include <string_view>

namespace tallyglass {

// The service's own verdict on a window.
enum class QuotaSeverity { normal, warning, critical };

std::string_view rawValue(QuotaSeverity severity);
std::optional<QuotaSeverity> quotaSeverityFromRawValue(std::string_view raw);
// Maps a service's severity word ("WARN", "reached_limit", ...); no severity for an
// absent or unknown word.
std::optional<QuotaSeverity> quotaSeverity(std::optional<std::string_view> vendor);

template <>
struct Decodable<QuotaSeverity> {
    static QuotaSeverity decode(const Decoder& d);
};

}  // namespace tallyglass
