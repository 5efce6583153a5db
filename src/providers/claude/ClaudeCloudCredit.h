#pragma once

#include "model/Date.h"
#include "model/Decoder.h"

#include <optional>

namespace tallyglass {

// The usage body's cloud session credit block ("iguana_necktie"). Amounts are dollars,
// not minor units.
struct ClaudeCloudCredit {
    std::optional<double> limitDollars;
    std::optional<double> usedDollars;
    std::optional<double> remainingDollars;
    std::optional<Date> resetsAt;

    static ClaudeCloudCredit decode(const Decoder& d);
};

}  // namespace tallyglass
