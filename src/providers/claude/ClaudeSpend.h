#pragma once

#include "model/Decoder.h"
#include "providers/claude/ClaudeMoney.h"

#include <optional>
#include <string>

namespace tallyglass {

// The usage body's "spend" block: pay-as-you-go usage past the plan's limits.
struct ClaudeSpend {
    std::optional<ClaudeMoney> used;
    std::optional<ClaudeMoney> limit;
    // Share of the limit spent, in percent.
    std::optional<double> percent;
    std::optional<std::string> severity;
    // Extra usage is switched on.
    std::optional<bool> enabled;
    std::optional<bool> canPurchaseCredits;

    static ClaudeSpend decode(const Decoder& d);
};

}  // namespace tallyglass
