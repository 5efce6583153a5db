/*
 * Decodes the spend-limit answer with all four members optional. Amounts stay in minor units as
 * sent; they are divided by 100 only when shown.
 */
#include "providers/claude/ClaudeSpendLimit.h"

namespace tallyglass {

ClaudeSpendLimit ClaudeSpendLimit::decode(const Decoder& d) {
    ClaudeSpendLimit limit;
    limit.isEnabled = d.optional<bool>("is_enabled");
    limit.monthlyCreditLimit = d.optional<double>("monthly_credit_limit");
    limit.usedCredits = d.optional<double>("used_credits");
    limit.currency = d.optional<std::string>("currency");
    return limit;
}

}  // namespace tallyglass
