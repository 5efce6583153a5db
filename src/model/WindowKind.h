#pragma once

#include "model/Decoder.h"

#include <optional>
#include <string_view>

namespace tallyglass {

// subcycle: a short rolling limit (a session of a few hours, at most a day);
// cycle: a longer allowance (weekly, monthly, the billing cycle).
enum class WindowKind { subcycle, cycle };

std::string_view rawValue(WindowKind kind);
std::optional<WindowKind> windowKindFromRawValue(std::string_view raw);

template <>
struct Decodable<WindowKind> {
    static WindowKind decode(const Decoder& d);
};

}  // namespace tallyglass
