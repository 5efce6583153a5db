#pragma once

#include "model/UsageSection.h"
#include "providers/claude/ClaudeCreditBalance.h"
#include "providers/claude/ClaudeResetResponse.h"
#include "providers/claude/ClaudeSpendLimit.h"
#include "providers/claude/ClaudeUsageResponse.h"

#include <optional>
#include <vector>

namespace tallyglass::ClaudeUsageDetails {

// The detail tables of a Claude snapshot, in order: "Usage credits", "Cloud session
// credits", "Usage limit resets", "This week by product"; a section without rows is left
// out. Date texts follow the user's locale and time zone.
std::vector<UsageSection> sections(const ClaudeUsageResponse& usage, const std::optional<ClaudeCreditBalance>& credits,
                                   const std::optional<ClaudeSpendLimit>& spend,
                                   const std::optional<ClaudeResetResponse>& resets);

}  // namespace tallyglass::ClaudeUsageDetails
