/*
 * Decodes the usage body's "spend" block with every member optional. An empty object therefore
 * yields a ClaudeSpend with all fields unset rather than an error.
 */
#include "providers/claude/ClaudeSpend.h"

namespace tallyglass {

ClaudeSpend ClaudeSpend::decode(const Decoder& d) {
    ClaudeSpend spend;
    spend.used = d.optional<ClaudeMoney>("used");
    spend.limit = d.optional<ClaudeMoney>("limit");
    spend.percent = d.optional<double>("percent");
    spend.severity = d.optional<std::string>("severity");
    spend.enabled = d.optional<bool>("enabled");
    spend.canPurchaseCredits = d.optional<bool>("can_purchase_credits");
    return spend;
}

}  // namespace tallyglass
