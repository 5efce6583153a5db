#pragma once

#include "model/Decoder.h"

#include <optional>
#include <string_view>

namespace tallyglass {

// The unit of a window's amounts; the raw value is the case name.
enum class QuotaUnit { requests, tokens, usd, credits, percent };

std::string_view rawValue(QuotaUnit unit);
std::optional<QuotaUnit> quotaUnitFromRawValue(std::string_view raw);
// "requests", "tokens", "credits"; none for usd and percent.
std::optional<std::string_view> unitWord(QuotaUnit unit);

template <>
struct Decodable<QuotaUnit> {
    static QuotaUnit decode(const Decoder& d);
};

}  // namespace tallyglass
