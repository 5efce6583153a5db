/*
 * Decodes the copilot_internal/user answer and derives the snapshot's plan label, feature chips,
 * notes and premium-quota table from it. Each field is read as optional, and each derived view
 * leaves out what was not sent. premiumInteractions and usesTokenBasedBilling serve usageSections
 * here and the provider's window code, which decides from them whether the premium quota counts AI
 * credits.
 */
#include "providers/copilot/CopilotUserResponse.h"

#include "providers/copilot/CopilotLabels.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace tallyglass {
namespace {

// Turns cents into dollars with two decimals: 1250 gives "$12.50".
std::string dollars(double cents) {
    char text[64];
    std::snprintf(text, sizeof text, "$%.2f", cents / 100);
    return text;
}

}  // namespace

CopilotUserResponse CopilotUserResponse::decode(const Decoder& d) {
    CopilotUserResponse r;
    r.login = d.optional<std::string>("login");
    r.accessTypeSku = d.optional<std::string>("accessTypeSku");
    r.copilotPlan = d.optional<std::string>("copilotPlan");
    r.quotaResetDate = d.optional<std::string>("quotaResetDate");
    r.quotaResetDateUtc = d.optional<Date>("quotaResetDateUtc");
    // Keys here keep the service's spelling, such as "premium_interactions", which
    // premiumInteractions and the provider's ordering look up.
    r.quotaSnapshots = d.optional<std::map<std::string, CopilotQuotaSnapshot>>("quotaSnapshots");
    r.tokenBasedBilling = d.optional<bool>("tokenBasedBilling");
    r.assignedDate = d.optional<Date>("assignedDate");
    r.canUpgradePlan = d.optional<bool>("canUpgradePlan");
    r.organizationLoginList = d.optional<std::vector<std::string>>("organizationLoginList");
    r.chatEnabled = d.optional<bool>("chatEnabled");
    r.cliEnabled = d.optional<bool>("cliEnabled");
    r.isMcpEnabled = d.optional<bool>("isMcpEnabled");
    r.copilotAppEnabled = d.optional<bool>("copilotAppEnabled");
    r.editorPreviewFeaturesEnabled = d.optional<bool>("editorPreviewFeaturesEnabled");
    r.cloudSessionStorageEnabled = d.optional<bool>("cloudSessionStorageEnabled");
    // Values are optional too, so a null value keeps its key; makeFreeWindows skips a null
    // allowance and treats a null left as unknown use.
    r.limitedUserQuotas = d.optional<std::map<std::string, std::optional<double>>>("limitedUserQuotas");
    r.monthlyQuotas = d.optional<std::map<std::string, std::optional<double>>>("monthlyQuotas");
    r.limitedUserResetDate = d.optional<std::string>("limitedUserResetDate");
    return r;
}

std::optional<std::string> CopilotUserResponse::planLabel() const {
    if (copilotPlan) {
        // Exact, case-sensitive matches; an unlisted plan such as "pro_team" falls through to
        // titling as "Pro Team".
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> known{{
            {"individual", "Pro"},
            {"individual_pro", "Pro+"},
            {"free", "Free"},
            {"business", "Business"},
            {"enterprise", "Enterprise"},
        }};
        for (const auto& [plan, label] : known) {
            if (*copilotPlan == plan) return std::string(label);
        }
        return CopilotLabels::titled(*copilotPlan);
    }
    // Copilot Free names its seat free_limited_copilot; it is the Free plan.
    if (accessTypeSku == "free_limited_copilot") return std::string("Free");
    // Reached only without copilotPlan; other SKUs are titled, and with neither field the plan
    // stays empty.
    if (accessTypeSku) return CopilotLabels::titled(*accessTypeSku);
    return std::nullopt;
}

std::vector<ProviderCapability> CopilotUserResponse::capabilities() const {
    // Each chip is paired with its switch; a switch the service did not send gives no chip, and a
    // sent one sets isEnabled to its value.
    const std::array<std::pair<ProviderCapability, std::optional<bool>>, 6> chips{{
        {{.label = "Chat", .symbol = "bubble.left.and.text.bubble.right", .isEnabled = false}, chatEnabled},
        {{.label = "CLI", .symbol = "terminal", .isEnabled = false}, cliEnabled},
        {{.label = "MCP", .symbol = "puzzlepiece.extension", .isEnabled = false}, isMcpEnabled},
        {{.label = "Desktop app", .symbol = "macwindow", .isEnabled = false}, copilotAppEnabled},
        {{.label = "Preview features", .symbol = "flask", .isEnabled = false}, editorPreviewFeaturesEnabled},
        {{.label = "Cloud sessions", .symbol = "icloud", .isEnabled = false}, cloudSessionStorageEnabled},
    }};
    std::vector<ProviderCapability> result;
    for (const auto& [chip, flag] : chips) {
        if (!flag) continue;
        ProviderCapability shown = chip;
        shown.isEnabled = *flag;
        result.push_back(std::move(shown));
    }
    return result;
}

std::vector<std::string> CopilotUserResponse::notes() const {
    std::vector<std::string> result;
    if (tokenBasedBilling == true) result.emplace_back("Token-based billing");
    if (organizationLoginList && !organizationLoginList->empty()) {
        // One organization is named ("via my-org"), two or more are counted ("3 orgs"), and an
        // empty list adds nothing.
        if (organizationLoginList->size() == 1) {
            result.push_back("via " + organizationLoginList->front());
        } else {
            result.push_back(std::to_string(organizationLoginList->size()) + " orgs");
        }
    }
    return result;
}

// Points into quotaSnapshots, so it is valid only while this response lives unchanged; null when
// the map or the key is missing.
const CopilotQuotaSnapshot* CopilotUserResponse::premiumInteractions() const {
    if (!quotaSnapshots) return nullptr;
    const auto found = quotaSnapshots->find("premium_interactions");
    return found == quotaSnapshots->end() ? nullptr : &found->second;
}

bool CopilotUserResponse::usesTokenBasedBilling(const CopilotQuotaSnapshot& quota) const {
    // The quota's own switch wins even when false; only a quota without one falls back to the
    // account's, where absent counts as false.
    if (quota.tokenBasedBilling) return *quota.tokenBasedBilling;
    return tokenBasedBilling == true;
}

std::vector<UsageSection> CopilotUserResponse::usageSections() const {
    const CopilotQuotaSnapshot* premium = premiumInteractions();
    if (premium == nullptr) return {};

    std::vector<UsageStat> rows;
    const auto addRow = [&rows](std::string label, std::string value) {
        rows.push_back(UsageStat{
            .label = std::move(label), .value = std::move(value), .detail = std::nullopt, .fraction = std::nullopt});
    };
    // Shown whenever the overage switch was sent, whatever the billing mode.
    if (premium->overagePermitted) {
        addRow("Additional usage", *premium->overagePermitted ? "Enabled" : "Off");
    }
    // With token-based billing the service reports the overage figures in cents.
    if (usesTokenBasedBilling(*premium)) {
        if (premium->overageCount) addRow("Additional spend", dollars(*premium->overageCount));
        if (premium->overageEntitlement) {
            addRow("Additional budget", dollars(*premium->overageEntitlement));
        }
    }
    // No switch and no token-billed figures gives no section rather than an empty table.
    if (rows.empty()) return {};
    return {UsageSection{.title = "Additional usage", .subtitle = std::nullopt, .rows = std::move(rows)}};
}

}  // namespace tallyglass
