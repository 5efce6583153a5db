#pragma once

#include "model/Decoder.h"
#include "providers/claude/ClaudeSpend.h"

#include <optional>

namespace tallyglass {

// The OAuth usage endpoint's "extra_usage" block: pay-as-you-go usage past the plan's
// limits, as Claude Code's sign-in sees it. Amounts are minor units (cents), as the web
// route's spend limit sends them: $11.11 spent of a $111.11 limit is used_credits 1111
// of monthly_limit 11111; utilization is a percentage (0-100), as the endpoint's windows
// have it.
struct ClaudeExtraUsage {
    std::optional<bool> isEnabled;
    std::optional<double> monthlyLimit;
    std::optional<double> usedCredits;
    std::optional<double> utilization;

    // The same figures as the web route's spend block, so that both routes show one
    // "Extra usage credits" window, note and switch row.
    ClaudeSpend spend() const;

    static ClaudeExtraUsage decode(const Decoder& d);
};

}  // namespace tallyglass
