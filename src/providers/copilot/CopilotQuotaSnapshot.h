#pragma once

#include "model/Date.h"
#include "model/Decoder.h"

#include <optional>

namespace tallyglass {

// One quota of the Copilot user answer (premium interactions, chat, completions, ...).
// Read with snake-case key conversion: has_quota fills hasQuota.
struct CopilotQuotaSnapshot {
    std::optional<double> entitlement;
    std::optional<double> remaining;
    std::optional<double> quotaRemaining;
    std::optional<double> percentRemaining;
    std::optional<bool> unlimited;
    std::optional<bool> hasQuota;
    std::optional<bool> overagePermitted;
    std::optional<double> overageCount;
    std::optional<double> overageEntitlement;
    std::optional<double> creditsUsed;
    std::optional<bool> tokenBasedBilling;
    std::optional<Date> timestampUtc;

    static CopilotQuotaSnapshot decode(const Decoder& d);

    friend bool operator==(const CopilotQuotaSnapshot&, const CopilotQuotaSnapshot&) = default;
};

}  // namespace tallyglass
