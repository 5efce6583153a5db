#pragma once

#include "model/Date.h"
#include "model/Decoder.h"
#include "model/ProviderCapability.h"
#include "model/UsageSection.h"
#include "providers/copilot/CopilotQuotaSnapshot.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// The answer of GitHub's copilot_internal/user endpoint: plan, feature switches and
// the quota snapshots. Read with snake-case key conversion (copilot_plan fills
// copilotPlan); the keys inside quota_snapshots stay exactly as the service sends them.
struct CopilotUserResponse {
    std::optional<std::string> login;
    std::optional<std::string> accessTypeSku;
    std::optional<std::string> copilotPlan;
    std::optional<std::string> quotaResetDate;
    std::optional<Date> quotaResetDateUtc;
    std::optional<std::map<std::string, CopilotQuotaSnapshot>> quotaSnapshots;
    std::optional<bool> tokenBasedBilling;
    std::optional<Date> assignedDate;
    std::optional<bool> canUpgradePlan;
    std::optional<std::vector<std::string>> organizationLoginList;
    std::optional<bool> chatEnabled;
    std::optional<bool> cliEnabled;
    std::optional<bool> isMcpEnabled;
    std::optional<bool> copilotAppEnabled;
    std::optional<bool> editorPreviewFeaturesEnabled;
    std::optional<bool> cloudSessionStorageEnabled;
    // Copilot Free answers without quota_snapshots: what is left of each monthly quota
    // ("chat", "completions"), the allowance of each, and the day they start afresh.
    std::optional<std::map<std::string, std::optional<double>>> limitedUserQuotas;
    std::optional<std::map<std::string, std::optional<double>>> monthlyQuotas;
    std::optional<std::string> limitedUserResetDate;

    static CopilotUserResponse decode(const Decoder& d);

    // The plan as shown to the user ("Pro", "Pro+", "Business", ...).
    std::optional<std::string> planLabel() const;
    // One chip per feature switch the service reported, enabled or not.
    std::vector<ProviderCapability> capabilities() const;
    // "Token-based billing", then the organizations the seat comes through.
    std::vector<std::string> notes() const;
    // The "Additional usage" table of the premium quota; empty when there is nothing
    // to show.
    std::vector<UsageSection> usageSections() const;

    // The snapshot of the premium quota, when the service sent one.
    const CopilotQuotaSnapshot* premiumInteractions() const;
    // Whether a quota is billed in AI credits: its own switch, or the account's when
    // the quota has none.
    bool usesTokenBasedBilling(const CopilotQuotaSnapshot& quota) const;
};

}  // namespace tallyglass
