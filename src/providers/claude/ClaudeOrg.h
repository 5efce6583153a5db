#pragma once

#include "model/Decoder.h"
#include "model/ProviderCapability.h"

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// One organization of the signed-in Claude account, as the organization list sends it.
struct ClaudeOrg {
    std::optional<std::string> uuid;
    std::optional<std::string> name;
    std::optional<std::vector<std::string>> capabilities;
    std::optional<std::string> rateLimitTier;
    std::optional<std::string> billingType;

    // The plan as people call it, read from the rate-limit tier ("default_claude_max_5x"
    // is "Max 5×"), else "Max" when the capabilities say so.
    std::optional<std::string> planLabel() const;
    // One enabled chip per known capability, in the listed order.
    std::vector<ProviderCapability> capabilityChips() const;

    static ClaudeOrg decode(const Decoder& d);
};

}  // namespace tallyglass
