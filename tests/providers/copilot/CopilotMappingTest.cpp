// The pure rules that turn a Copilot user answer into a snapshot, fed with
// service-shaped JSON through the adapter's own decoder (snake-case keys, flexible dates).

#include "providers/copilot/CopilotProvider.h"
#include "providers/copilot/CopilotUserResponse.h"

#include "auth/KeychainError.h"
#include "model/ProviderError.h"

#include <gtest/gtest.h>

#include "support/FileText.h"

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

const Date fetchTime = Date::fromTimeIntervalSince1970(1749979800);  // 2025-06-15T09:30:00Z
const Date july1 = Date::fromTimeIntervalSince1970(1751328000);      // 2025-07-01T00:00:00Z
const Date june1 = Date::fromTimeIntervalSince1970(1748736000);      // 2025-06-01T00:00:00Z

CopilotUserResponse decoded(const std::string& json) {
    return CopilotProvider(nullptr).http.style.makeDecoder().decode<CopilotUserResponse>(json);
}

ProviderSnapshot snapshotOf(const std::string& json) { return CopilotProvider::snapshot(decoded(json), fetchTime); }

std::vector<std::string> labels(const ProviderSnapshot& snapshot) {
    std::vector<std::string> result;
    for (const QuotaWindow& w : snapshot.windows) result.push_back(w.label);
    return result;
}

QuotaWindow window(std::string label, QuotaUnit unit, std::optional<double> fraction, std::optional<double> used,
                   std::optional<double> limit) {
    QuotaWindow w;
    w.label = std::move(label);
    w.kind = WindowKind::cycle;
    w.unit = unit;
    w.usedFraction = fraction;
    w.used = used;
    w.limit = limit;
    return w;
}

TEST(CopilotMapping, QuotaBecomesWindow) {
    struct Case {
        const char* name;
        std::string json;
        QuotaWindow expected;
    };
    const auto premium = [](const std::string& quota) {
        return R"({"quota_snapshots": {"premium_interactions": )" + quota + "}}";
    };
    QuotaWindow unlimitedChat = window("Chat", QuotaUnit::requests, std::nullopt, std::nullopt, std::nullopt);
    unlimitedChat.isUnlimited = true;
    QuotaWindow withOverage = window("Premium requests", QuotaUnit::requests, 1, 300, 300);
    withOverage.overage = Overage{.count = 12, .permitted = false, .entitlement = std::nullopt};
    QuotaWindow withCappedOverage = withOverage;
    withCappedOverage.overage = Overage{.count = 12, .permitted = true, .entitlement = 50};

    const Case cases[] = {
        {"used from quota_remaining", premium(R"({"entitlement": 300, "quota_remaining": 120, "remaining": 0})"),
         window("Premium requests", QuotaUnit::requests, 0.6, 180, 300)},
        {"remaining when quota_remaining is absent", premium(R"({"entitlement": 300, "remaining": 100})"),
         window("Premium requests", QuotaUnit::requests, 200.0 / 300, 200, 300)},
        {"remaining above the entitlement",
         premium(R"({"entitlement": 300, "quota_remaining": 350, "percent_remaining": 10})"),
         window("Premium requests", QuotaUnit::requests, 0, 0, 300)},
        {"no entitlement: fraction from percent", premium(R"({"quota_remaining": 10, "percent_remaining": 25})"),
         window("Premium requests", QuotaUnit::requests, 0.75, std::nullopt, std::nullopt)},
        {"zero entitlement: fraction from percent, limit kept",
         premium(R"({"entitlement": 0, "remaining": 0, "percent_remaining": 40})"),
         window("Premium requests", QuotaUnit::requests, 0.6, 0, 0)},
        {"percent above 100 is clamped", premium(R"({"percent_remaining": 130})"),
         window("Premium requests", QuotaUnit::requests, 0, std::nullopt, std::nullopt)},
        {"negative percent is clamped", premium(R"({"percent_remaining": -5})"),
         window("Premium requests", QuotaUnit::requests, 1, std::nullopt, std::nullopt)},
        {"no measure at all", premium(R"({"has_quota": true})"),
         window("Premium requests", QuotaUnit::requests, std::nullopt, std::nullopt, std::nullopt)},
        {"unlimited chat",
         R"({"quota_snapshots": {"chat": {"unlimited": true, "entitlement": 0, "remaining": 0,
             "percent_remaining": 100}}})",
         unlimitedChat},
        {"credits from the quota's own switch",
         premium(R"({"token_based_billing": true, "credits_used": 40, "percent_remaining": 80})"),
         window("Included AI credits", QuotaUnit::credits, 0.2, 40, std::nullopt)},
        {"credits from the account's switch, no percent",
         R"({"token_based_billing": true,
             "quota_snapshots": {"premium_interactions": {"credits_used": 40}}})",
         window("Included AI credits", QuotaUnit::credits, std::nullopt, 40, std::nullopt)},
        {"credits: entitlement and remaining win over credits_used",
         premium(R"({"token_based_billing": true, "credits_used": 1, "entitlement": 500,
                     "quota_remaining": 400})"),
         window("Included AI credits", QuotaUnit::credits, 0.2, 100, 500)},
        {"quota's switch off beats the account's",
         R"({"token_based_billing": true, "quota_snapshots": {"premium_interactions":
             {"token_based_billing": false, "credits_used": 40, "percent_remaining": 50}}})",
         window("Premium requests", QuotaUnit::requests, 0.5, std::nullopt, std::nullopt)},
        {"credits mode is for the premium quota only",
         R"({"token_based_billing": true, "quota_snapshots": {"chat":
             {"token_based_billing": true, "credits_used": 40}}})",
         window("Chat", QuotaUnit::requests, std::nullopt, std::nullopt, std::nullopt)},
        {"overage without permission or cap", premium(R"({"entitlement": 300, "remaining": 0, "overage_count": 12})"),
         withOverage},
        {"overage with permission and cap", premium(R"({"entitlement": 300, "remaining": 0, "overage_count": 12,
                     "overage_permitted": true, "overage_entitlement": 50})"),
         withCappedOverage},
        {"no overage without a count", premium(R"({"entitlement": 300, "remaining": 0, "overage_permitted": true,
                     "overage_entitlement": 50})"),
         window("Premium requests", QuotaUnit::requests, 1, 300, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProviderSnapshot snapshot = snapshotOf(c.json);
        ASSERT_EQ(snapshot.windows.size(), 1u);
        QuotaWindow got = snapshot.windows[0];
        // Fractions are computed; compare them with a tolerance, the rest exactly.
        ASSERT_EQ(got.usedFraction.has_value(), c.expected.usedFraction.has_value());
        if (got.usedFraction) {
            EXPECT_NEAR(*got.usedFraction, *c.expected.usedFraction, 1e-12);
        }
        got.usedFraction = c.expected.usedFraction;
        EXPECT_EQ(got, c.expected);
    }
}

TEST(CopilotMapping, KnownQuotasComeFirstThenOtherKeysInOrder) {
    const ProviderSnapshot snapshot = snapshotOf(R"({"quota_snapshots": {
        "zeta_extra": {"percent_remaining": 50},
        "completions": {"unlimited": true},
        "premium_models": {"percent_remaining": 50},
        "chat": {"unlimited": true},
        "agent_sessions": {"has_quota": false, "percent_remaining": 50},
        "premium_interactions": {"entitlement": 300, "quota_remaining": 120}}})");
    EXPECT_EQ(labels(snapshot), (std::vector<std::string>{"Premium requests", "Chat", "Code completions",
                                                          "Premium Models", "Zeta Extra"}));
}

TEST(CopilotMapping, NoUsableQuotaIsNotEntitled) {
    const char* answers[] = {
        R"({"login": "octocat"})",
        R"({"quota_snapshots": {}})",
        R"({"quota_snapshots": {"chat": {"has_quota": false, "unlimited": true},
                                "premium_interactions": {"has_quota": false}}})",
    };
    for (const char* json : answers) {
        SCOPED_TRACE(json);
        try {
            snapshotOf(json);
            ADD_FAILURE() << "no error";
        } catch (const ProviderError& error) {
            EXPECT_EQ(error,
                      ProviderError::notEntitled("No Copilot quota data for this account — is Copilot enabled?"));
        }
    }
}

// Copilot Free reports no quota_snapshots: what is left of each monthly quota, the
// allowance of each, and the day they start afresh.
TEST(CopilotMapping, CopilotFreeQuotas) {
    struct Case {
        const char* name;
        std::string json;
        std::vector<QuotaWindow> windows;
    };
    const auto free = [](const std::string& members) {
        return R"({"copilot_plan": "free", "access_type_sku": "free_limited_copilot", )" + members + "}";
    };
    const Case cases[] = {
        {"real answer",
         test::fileText(std::string(TALLYGLASS_FIXTURES) + "/copilot/user_free.json"),
         {window("Chat", QuotaUnit::requests, 88.0 / 500, 88, 500),
          window("Code completions", QuotaUnit::requests, 287.0 / 2000, 287, 2000)}},
        {"all used",
         free(R"("limited_user_quotas": {"chat": 0, "completions": 0},
                             "monthly_quotas": {"chat": 50, "completions": 2000})"),
         {window("Chat", QuotaUnit::requests, 1, 50, 50),
          window("Code completions", QuotaUnit::requests, 1, 2000, 2000)}},
        // More left than allowed (an allowance cut mid-month) is nothing used.
        {"more left than allowed",
         free(R"("limited_user_quotas": {"chat": 80}, "monthly_quotas": {"chat": 50})"),
         {window("Chat", QuotaUnit::requests, 0, 0, 50)}},
        // Without what is left, the use is unknown: the allowance alone.
        {"left missing",
         free(R"("limited_user_quotas": null, "monthly_quotas": {"completions": 2000})"),
         {window("Code completions", QuotaUnit::requests, std::nullopt, std::nullopt, 2000)}},
        {"other quotas follow, a zero allowance is not a quota",
         free(R"("limited_user_quotas": {"chat": 10, "agent_mode": 5, "completions": 0},
                 "monthly_quotas": {"chat": 50, "agent_mode": 10, "completions": 0, "edits": null})"),
         {window("Chat", QuotaUnit::requests, 0.8, 40, 50), window("Agent Mode", QuotaUnit::requests, 0.5, 5, 10)}},
        // A paid plan's snapshots win; the free quotas are not added to them.
        {"snapshots present",
         R"({"quota_snapshots": {"chat": {"entitlement": 100, "remaining": 25}},
                                  "limited_user_quotas": {"chat": 1}, "monthly_quotas": {"chat": 50}})",
         {window("Chat", QuotaUnit::requests, 0.75, 75, 100)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QuotaWindow> got = snapshotOf(c.json).windows;
        for (QuotaWindow& w : got) w.resetsAt.reset();
        EXPECT_EQ(got, c.windows);
    }

    const ProviderSnapshot real =
        snapshotOf(test::fileText(std::string(TALLYGLASS_FIXTURES) + "/copilot/user_free.json"));
    EXPECT_EQ(real.plan, "Free");
    EXPECT_EQ(real.accountLabel, "octocat");
    EXPECT_EQ(real.windows.at(0).resetsAt, july1) << "limited_user_reset_date";
    EXPECT_EQ(real.cycleStart, june1);
    EXPECT_EQ(real.cycleEnd, july1);
    EXPECT_THROW(snapshotOf(free(R"("limited_user_quotas": {"chat": 10}, "monthly_quotas": {})")), ProviderError)
        << "nothing to measure against";
}

TEST(CopilotMapping, ResetDateGivesCycleAndWindowReset) {
    struct Case {
        const char* dates;
        std::optional<Date> cycleStart;
        std::optional<Date> reset;
    };
    const Case cases[] = {
        {R"("quota_reset_date_utc": "2025-07-01T00:00:00.000Z", "quota_reset_date": "2030-01-01")", june1, july1},
        {R"("quota_reset_date": "2025-07-01")", june1, july1},
        {R"("quota_reset_date": "1 July 2025")", std::nullopt, std::nullopt},
        {R"("login": "octocat")", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dates);
        const ProviderSnapshot snapshot =
            snapshotOf(std::string("{") + c.dates + R"(, "quota_snapshots": {"chat": {"unlimited": true}}})");
        EXPECT_EQ(snapshot.cycleStart, c.cycleStart);
        EXPECT_EQ(snapshot.cycleEnd, c.reset);
        EXPECT_EQ(snapshot.windows.at(0).resetsAt, c.reset);
        EXPECT_EQ(snapshot.fetchedAt, fetchTime);
    }
}

TEST(CopilotMapping, OneMonthBeforeClampsToTheShorterMonth) {
    const auto utc = [](double seconds) { return Date::fromTimeIntervalSince1970(seconds); };
    struct Case {
        const char* name;
        Date from;
        Date expected;
    };
    const Case cases[] = {
        {"2025-07-01 -> 2025-06-01", july1, june1},
        {"2025-03-31T12:34:56.5 -> 2025-02-28", utc(1743424496.5), utc(1740746096.5)},
        {"2024-03-31 -> 2024-02-29 (leap year)", utc(1711843200), utc(1709164800)},
        {"2025-01-15T08:00 -> 2024-12-15", utc(1736928000), utc(1734249600)},
        {"1969-12-15T06:00 -> 1969-11-15", utc(-1447200), utc(-4039200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CopilotProvider::oneMonthBefore(c.from), c.expected);
    }
}

TEST(CopilotMapping, PlanLabel) {
    struct Case {
        const char* json;
        std::optional<std::string> plan;
    };
    const Case cases[] = {
        {R"({"copilot_plan": "individual", "access_type_sku": "free_limited_copilot"})", "Pro"},
        {R"({"copilot_plan": "individual_pro"})", "Pro+"},
        {R"({"copilot_plan": "free"})", "Free"},
        {R"({"copilot_plan": "business"})", "Business"},
        {R"({"copilot_plan": "enterprise"})", "Enterprise"},
        {R"({"copilot_plan": "Individual"})", "Individual"},
        {R"({"copilot_plan": "business_PLUS_trial"})", "Business Plus Trial"},
        // Copilot Free's seat is the Free plan even when the plan field is missing.
        {R"({"access_type_sku": "free_limited_copilot"})", "Free"},
        {R"({"access_type_sku": "copilot_for_business_seat"})", "Copilot For Business Seat"},
        {R"({"login": "octocat"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decoded(c.json).planLabel(), c.plan);
    }
}

TEST(CopilotMapping, CapabilitiesOnlyForReportedSwitches) {
    const CopilotUserResponse response = decoded(R"({
        "cloud_session_storage_enabled": false, "chat_enabled": true, "is_mcp_enabled": false,
        "editor_preview_features_enabled": true})");
    const std::vector<ProviderCapability> expected{
        {.label = "Chat", .symbol = "bubble.left.and.text.bubble.right", .isEnabled = true},
        {.label = "MCP", .symbol = "puzzlepiece.extension", .isEnabled = false},
        {.label = "Preview features", .symbol = "flask", .isEnabled = true},
        {.label = "Cloud sessions", .symbol = "icloud", .isEnabled = false},
    };
    EXPECT_EQ(response.capabilities(), expected);

    const CopilotUserResponse all = decoded(R"({"chat_enabled": true, "cli_enabled": true,
        "is_mcp_enabled": true, "copilot_app_enabled": true, "editor_preview_features_enabled": true,
        "cloud_session_storage_enabled": true})");
    std::vector<std::string> names;
    for (const ProviderCapability& chip : all.capabilities()) names.push_back(chip.label);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Chat", "CLI", "MCP", "Desktop app", "Preview features", "Cloud sessions"}));
    EXPECT_EQ(all.capabilities().at(3).symbol, "macwindow");
    EXPECT_EQ(all.capabilities().at(1).symbol, "terminal");
}

TEST(CopilotMapping, Notes) {
    struct Case {
        const char* json;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {R"({"token_based_billing": true, "organization_login_list": ["acme"]})", {"Token-based billing", "via acme"}},
        {R"({"token_based_billing": false, "organization_login_list": ["a", "b", "c"]})", {"3 orgs"}},
        {R"({"organization_login_list": []})", {}},
        {R"({})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decoded(c.json).notes(), c.notes);
    }
}

TEST(CopilotMapping, AdditionalUsageSection) {
    const auto row = [](std::string label, std::string value) {
        return UsageStat{
            .label = std::move(label), .value = std::move(value), .detail = std::nullopt, .fraction = std::nullopt};
    };
    struct Case {
        const char* json;
        std::vector<UsageStat> rows;  // empty: no section at all
    };
    const Case cases[] = {
        {R"({"quota_snapshots": {"premium_interactions": {"overage_permitted": true}}})",
         {row("Additional usage", "Enabled")}},
        {R"({"quota_snapshots": {"premium_interactions": {"overage_permitted": false,
             "overage_count": 1234, "overage_entitlement": 5000, "token_based_billing": true}}})",
         {row("Additional usage", "Off"), row("Additional spend", "$12.34"), row("Additional budget", "$50.00")}},
        {R"({"token_based_billing": true, "quota_snapshots": {"premium_interactions":
             {"overage_count": 5}}})",
         {row("Additional spend", "$0.05")}},
        // Request-based billing shows no money rows.
        {R"({"quota_snapshots": {"premium_interactions": {"overage_count": 12,
             "overage_entitlement": 50}}})",
         {}},
        {R"({"token_based_billing": true, "quota_snapshots": {"chat": {"overage_permitted": true,
             "overage_count": 5}}})",
         {}},
        {R"({"token_based_billing": true})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::vector<UsageSection> sections = decoded(c.json).usageSections();
        if (c.rows.empty()) {
            EXPECT_TRUE(sections.empty());
            continue;
        }
        ASSERT_EQ(sections.size(), 1u);
        EXPECT_EQ(sections[0].title, "Additional usage");
        EXPECT_EQ(sections[0].subtitle, std::nullopt);
        EXPECT_EQ(sections[0].rows, c.rows);
    }
}

TEST(CopilotMapping, TokenErrorsAskForTheToken) {
    struct Case {
        KeychainError error;
        std::string message;
    };
    const Case cases[] = {
        {KeychainError::notFound(), "Add a GitHub token to track Copilot usage."},
        {KeychainError::unreadable(), "The stored token could not be decoded. Re-enter your GitHub token."},
        {KeychainError::denied(2002, "No Secret Service"),
         "The system keyring refused access to the stored token (2002: No Secret Service). "
         "Re-enter your GitHub token."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(CopilotProvider::tokenError(c.error), ProviderError::authRequired(c.message));
    }
}

// A locked keyring still holds the token: the figures stay, and unlocking is the cure.
TEST(CopilotMapping, ALockedKeyringIsNotAnAuthenticationFailure) {
    const ProviderError error = CopilotProvider::tokenError(KeychainError::aclMismatch());
    EXPECT_FALSE(error.isAuthRequired());
    EXPECT_EQ(error.errorDescription(), "The system keyring is locked \u2014 unlock it, then refresh.");
}

// No session bus at all (cron, a bare console): not a token problem, so the cached
// figures stay and the card does not ask for a token.
TEST(CopilotMapping, NoSecretServiceIsNotAnAuthenticationFailure) {
    const ProviderError error =
        CopilotProvider::tokenError(KeychainError::unavailable(3000, "Cannot autolaunch D-Bus without X11 $DISPLAY"));
    EXPECT_FALSE(error.isAuthRequired());
    EXPECT_EQ(error.errorDescription(),
              "The Secret Service is not available (Cannot autolaunch D-Bus without X11 $DISPLAY). "
              "Copilot's token is kept there: run tallyglass in your desktop session.");
}

}  // namespace
}  // namespace tallyglass
