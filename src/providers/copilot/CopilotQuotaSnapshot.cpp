/*
 * Fills one quota's members from same-named keys through the decoder's optional read; the keys are
 * camel case because the client converts the service's snake-case names first.
 */
#include "providers/copilot/CopilotQuotaSnapshot.h"

namespace tallyglass {

CopilotQuotaSnapshot CopilotQuotaSnapshot::decode(const Decoder& d) {
    CopilotQuotaSnapshot q;
    q.entitlement = d.optional<double>("entitlement");
    q.remaining = d.optional<double>("remaining");
    q.quotaRemaining = d.optional<double>("quotaRemaining");
    q.percentRemaining = d.optional<double>("percentRemaining");
    q.unlimited = d.optional<bool>("unlimited");
    // Left empty when absent; makeWindows skips a quota only when this is explicitly false.
    q.hasQuota = d.optional<bool>("hasQuota");
    q.overagePermitted = d.optional<bool>("overagePermitted");
    q.overageCount = d.optional<double>("overageCount");
    q.overageEntitlement = d.optional<double>("overageEntitlement");
    q.creditsUsed = d.optional<double>("creditsUsed");
    q.tokenBasedBilling = d.optional<bool>("tokenBasedBilling");
    q.timestampUtc = d.optional<Date>("timestampUtc");
    return q;
}

}  // namespace tallyglass
