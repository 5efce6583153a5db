/*
 * Reads the usage body's cloud credit block: each of the four members is read with
 * Decoder::optional into its own field, and none is derived from another.
 */
#include "providers/claude/ClaudeCloudCredit.h"

namespace tallyglass {

ClaudeCloudCredit ClaudeCloudCredit::decode(const Decoder& d) {
    ClaudeCloudCredit credit;
    credit.limitDollars = d.optional<double>("limit_dollars");
    credit.usedDollars = d.optional<double>("used_dollars");
    credit.remainingDollars = d.optional<double>("remaining_dollars");
    credit.resetsAt = d.optional<Date>("resets_at");
    return credit;
}

}  // namespace tallyglass
