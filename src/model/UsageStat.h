#pragma once

#include "model/Decoder.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tallyglass {

// One row of a details table; `fraction` (0...1) is drawn as a small bar.
struct UsageStat {
    std::string label{};
    std::string value{};
    std::optional<std::string> detail{};
    std::optional<double> fraction{};

    static UsageStat decode(const Decoder& d);
    nlohmann::json toJSON() const;

    friend bool operator==(const UsageStat&, const UsageStat&) = default;
};

}  // namespace tallyglass
