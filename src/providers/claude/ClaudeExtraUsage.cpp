/*
 * Reads the OAuth route's extra_usage block and recasts it as the web route's spend figures.
 */
#include "providers/claude/ClaudeExtraUsage.h"

namespace tallyglass {

ClaudeSpend ClaudeExtraUsage::spend() const {
    ClaudeSpend result;
    result.enabled = isEnabled;
    // Cents become money with two decimal places: used_credits 1111 becomes amountMinor 1111 with
    // exponent 2, which is 11.11 in major units. An absent figure leaves its field unset, and
    // utilization passes through unclamped.
    if (usedCredits) result.used = ClaudeMoney{.amountMinor = usedCredits, .exponent = 2};
    if (monthlyLimit) result.limit = ClaudeMoney{.amountMinor = monthlyLimit, .exponent = 2};
    result.percent = utilization;
    return result;
}

ClaudeExtraUsage ClaudeExtraUsage::decode(const Decoder& d) {
    ClaudeExtraUsage usage;
    usage.isEnabled = d.optional<bool>("is_enabled");
    usage.monthlyLimit = d.optional<double>("monthly_limit");
    usage.usedCredits = d.optional<double>("used_credits");
    usage.utilization = d.optional<double>("utilization");
    return usage;
}

}  // namespace tallyglass
