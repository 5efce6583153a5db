#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tallyglass::bench {

// Every route the four adapters ask for, with the fixture (under tests/fixtures) that
// answers it. Claude's organization is `claudeOrganization`, which a "lastActiveOrg"
// cookie of that value selects.
namespace ServiceRoutes {

inline constexpr const char* claudeOrganization = "4f1c9c2e-bench";

inline std::vector<std::pair<std::string, std::string>> all() {
    const std::string org = std::string("/api/organizations/") + claudeOrganization;
    return {
        {"/api/organizations", "claude/organizations.json"},
        {org + "/usage", "claude/usage-limits.json"},
        {org + "/prepaid/credits", "claude/prepaid-credits.json"},
        {org + "/overage_spend_limit", "claude/overage-spend-limit.json"},
        {"/copilot_internal/user", "copilot/user_business.json"},
        {"/api/auth/session", "openai/session.json"},
        {"/backend-api/me", "openai/me.json"},
        {"/backend-api/accounts/check/v4-2023-04-27", "openai/accounts_check.json"},
        {"/backend-api/wham/usage", "openai/wham_usage.json"},
        {"/backend-api/wham/usage/daily-token-usage-breakdown", "openai/daily_usage.json"},
        {"/api/auth/me", "cursor/me.json"},
        {"/api/usage-summary", "cursor/usage_summary.json"},
        {"/api/usage", "cursor/usage.json"},
        {"/api/auth/stripe", "cursor/stripe.json"},
        {"/api/dashboard/get-monthly-invoice", "cursor/invoice.json"},
        {"/api/dashboard/get-hard-limit", "cursor/hard_limit.json"},
    };
}

}  // namespace ServiceRoutes

}  // namespace tallyglass::bench
