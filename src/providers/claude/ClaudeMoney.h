#pragma once

#include "model/Decoder.h"

#include <optional>

namespace tallyglass {

// An amount in a currency's minor units, as the usage body's spend block sends it. The
// block names no currency; the figures are shown as dollars.
struct ClaudeMoney {
    std::optional<double> amountMinor;
    // Decimal places of the currency; two when absent.
    std::optional<int> exponent;

    // amountMinor / 10^exponent; absent without amountMinor.
    std::optional<double> majorValue() const;

    static ClaudeMoney decode(const Decoder& d);
};

}  // namespace tallyglass
