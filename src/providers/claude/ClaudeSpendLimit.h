#pragma once

#include "model/Decoder.h"

#include <optional>
#include <string>

namespace tallyglass {

// Body of the organization's monthly overage spend limit endpoint. Amounts are minor units.
struct ClaudeSpendLimit {
    // Extra usage (usage credits) is switched on.
    std::optional<bool> isEnabled;
    std::optional<double> monthlyCreditLimit;
    std::optional<double> usedCredits;
    std::optional<std::string> currency;

    static ClaudeSpendLimit decode(const Decoder& d);
};

}  // namespace tallyglass
