#pragma once

#include "model/Decoder.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tallyglass {

// Additional (pay-as-you-go) usage beyond a window's allowance, in the window's unit.
struct Overage {
    double count = 0;
    bool permitted = false;
    std::optional<double> entitlement{};

    static Overage decode(const Decoder& d);
    nlohmann::json toJSON() const;

    friend bool operator==(const Overage&, const Overage&) = default;
};

}  // namespace tallyglass
