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
    // The plan a rate-limit tier names: "default_" and "claude_" dropped, the rest split
    // at "_", "<n>x" read as "<n>×", other pieces capitalised ("default_claude_max_20x"
    // is "Max 20×", "pro" is "Pro"); none when nothing is left. Claude Code's sign-in
    // names the same tiers.
    static std::optional<std::string> tierLabel(const std::string& tier);
    // One enabled chip per known capability, in the listed order.
    std::vector<ProviderCapability> capabilityChips() const;

    static ClaudeOrg decode(const Decoder& d);
};

}  // namespace tallyglass
