/*
 * Decodes small account-check bodies through the shared OpenAI test decoder and checks what
 * OpenAIAccountCheck derives from them. That covers the order accounts are listed in, which
 * account is primary, whether the user counts as a guest, the plan label, the cycle end, the
 * capability chips and the notes. The helpers below paste JSON fragments together so each case
 * differs in a single field. Field names are the service's snake_case keys.
 */
#include "providers/openai/OpenAIAccountCheck.h"

#include "OpenAIRecordDecoding.h"
#include "model/DateTexts.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using test::decodedAsOpenAI;

// Every case goes through this one decoder, so a body that fails to decode fails the test rather
// than giving an empty check.
OpenAIAccountCheck check(const std::string& json) { return decodedAsOpenAI<OpenAIAccountCheck>(json); }

// A check whose only account is the given account object.
OpenAIAccountCheck single(const std::string& account) { return check(R"({"accounts": {"default": )" + account + "}}"); }

// An account without an id shows as "?", so a missing id still gives a list that can be compared.
std::vector<std::string> accountIDs(const std::vector<OpenAIAccountCheck::Account>& accounts) {
    std::vector<std::string> ids;
    for (const auto& account : accounts) ids.push_back(account.account->accountId.value_or("?"));
    return ids;
}

// Builds one account object with the given id and subscription flag. The id is pasted in raw, so
// it must not contain quotes.
std::string account(const std::string& id, bool active) {
    return R"({"account": {"account_id": ")" + id + R"("}, "entitlement": {"has_active_subscription": )" +
           (active ? "true" : "false") + "}}";
}

TEST(OpenAIAccountCheck, OrdersAccountsByOrderingThenDefaultThenKey) {
    const std::string accounts = R"("accounts": {"b": )" + account("b", false) + R"(, "default": )" +
                                 account("default", false) + R"(, "a": )" + account("a", false) + "}";
    // The map's keys are written out of order as b, default, a. An ordering puts the ids it lists
    // first, then default, then the rest by key. The null-ordering case shows the fallback alone:
    // default, a, b.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {R"("account_ordering": ["a"])", {"a", "default", "b"}},
        // Unknown identifiers are skipped, repeated ones taken once.
        {R"("account_ordering": ["ghost", "b", "b"])", {"b", "default", "a"}},
        {R"("account_ordering": null)", {"default", "a", "b"}},
    };
    for (const auto& [ordering, expected] : cases) {
        EXPECT_EQ(accountIDs(check("{" + accounts + ", " + ordering + "}").orderedAccounts()), expected) << ordering;
    }
    // An ordering that names accounts which don't exist yields nothing. A body with no accounts
    // has no primary.
    EXPECT_TRUE(check(R"({"accounts": {}, "account_ordering": ["a"]})").orderedAccounts().empty());
    EXPECT_FALSE(check("{}").primary());
}

TEST(OpenAIAccountCheck, PrimaryIsTheFirstWithAnActiveSubscription) {
    // x comes first in the ordering but has no active subscription, so y is primary.
    const auto later = check(R"({"accounts": {"x": )" + account("x", false) + R"(, "y": )" + account("y", true) +
                             R"(}, "account_ordering": ["x", "y"]})");
    EXPECT_EQ(later.primary()->account->accountId, "y");
    // When no account has an active subscription, primary falls back to the first account in
    // order. Here that is y, because the ordering lists it first.
    const auto none = check(R"({"accounts": {"x": )" + account("x", false) + R"(, "y": )" + account("y", false) +
                            R"(}, "account_ordering": ["y", "x"]})");
    EXPECT_EQ(none.primary()->account->accountId, "y");
}

TEST(OpenAIAccountCheck, GuestTest) {
    // A user counts as a guest in any of these cases: the account id is empty or missing; the plan
    // type reads guest in any letter case; the entitlement's subscription plan contains guest; or
    // there is no account object at all. A check with no accounts counts as a guest too.
    const std::vector<std::pair<std::string, bool>> cases{
        {R"({"account": {"account_id": "a1", "plan_type": "plus"}})", false},
        {R"({"account": {"account_id": "", "plan_type": "plus"}})", true},
        {R"({"account": {"plan_type": "plus"}})", true},
        {R"({"account": {"account_id": "a1", "plan_type": "Guest"}})", true},
        {R"({"account": {"account_id": "a1"}, "entitlement": {"subscription_plan": "chatgpt_GUEST_trial"}})", true},
        {R"({"entitlement": {"has_active_subscription": true}})", true},
    };
    for (const auto& [accountJSON, expected] : cases) {
        EXPECT_EQ(single(accountJSON).isGuest(), expected) << accountJSON;
    }
    EXPECT_TRUE(check(R"({"accounts": {}})").isGuest());
}

TEST(OpenAIAccountCheck, PlanTypeTable) {
    // label maps a plan type to a fixed name, ignoring letter case. Several types share one label:
    // prolite is Pro, business and biz are Team. Anything outside the table gives no label,
    // including the empty string and longer forms such as chatgptteamplan.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"pro", "Pro"},     {"PROLITE", "Pro"},
        {"Plus", "Plus"},   {"free", "Free"},
        {"team", "Team"},   {"business", "Team"},
        {"biz", "Team"},    {"enterprise", "Enterprise"},
        {"edu", "Edu"},     {"chatgptteamplan", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [planType, expected] : cases) {
        EXPECT_EQ(OpenAIAccountCheck::label(planType), expected) << planType;
    }
}

TEST(OpenAIAccountCheck, PlanLabel) {
    // The cases show the order of precedence. First comes a plan type that the table or its
    // tidying understands; chatgptteamplan tidies to Team and pro_max to Pro Max, and this beats a
    // display name. An unknown type such as odd falls through to a non-empty display name, and
    // then to the entitlement's subscription plan.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {R"({"account": {"plan_type": "plus", "plan_display_name": "Ignored"}})", "Plus"},
        {R"({"account": {"plan_type": "chatgptteamplan"}})", "Team"},
        {R"({"account": {"plan_type": "pro_max"}})", "Pro Max"},
        {R"({"account": {"plan_type": "team_workspace"}})", "Team Workspace"},
        // Nothing left after tidying: the text itself, capitalised.
        {R"({"account": {"plan_type": "plan"}})", "Plan"},
        {R"({"account": {"plan_type": "odd", "plan_display_name": "Pro Trial"}})", "Pro Trial"},
        {R"({"account": {"plan_type": "odd", "plan_display_name": ""},
             "entitlement": {"subscription_plan": "chatgptplusplan"}})",
         "Plus"},
        // An empty subscription plan ends the search.
        {R"({"account": {"plan_type": "odd"}, "entitlement": {"subscription_plan": ""}})", std::nullopt},
        {R"({"entitlement": {"subscription_plan": "chatgpt_enterprise_plan"}})", "Enterprise"},
        {R"({"account": {"account_id": "a1"}})", std::nullopt},
    };
    for (const auto& [accountJSON, expected] : cases) {
        EXPECT_EQ(single(accountJSON).planLabel(), expected) << accountJSON;
    }
    EXPECT_EQ(check("{}").planLabel(), std::nullopt);
}

TEST(OpenAIAccountCheck, CycleEndIsTheFirstReadableEntitlementDate) {
    // renews_at is tried before the other dates. A value may be seconds since 1970 or ISO text.
    // The first one that reads wins, so an unreadable renews_at falls through to cancels_at. Text
    // with only a date reads as midnight UTC, which is why it equals the first case's number.
    const std::vector<std::pair<std::string, std::optional<Date>>> cases{
        {R"({"expires_at": 1743465600})", Date::fromTimeIntervalSince1970(1743465600)},
        {R"({"renews_at": "2025-04-01T12:00:00Z", "expires_at": 1743465600})",
         Date::fromTimeIntervalSince1970(1743508800)},
        {R"({"renews_at": "soon", "cancels_at": "2025-04-01"})", Date::fromTimeIntervalSince1970(1743465600)},
        {R"({})", std::nullopt},
    };
    for (const auto& [entitlement, expected] : cases) {
        EXPECT_EQ(single(R"({"entitlement": )" + entitlement + "}").cycleEnd(), expected) << entitlement;
    }
}

TEST(OpenAIAccountCheck, ChipsFollowTheTableOrder) {
    // Chips come in the table's order, not the order of the features list. canvas gives the first
    // chip even though it is listed after wham, which gives the Codex chip. An unknown feature
    // adds no chip.
    const auto chips = single(R"({"features": ["wham", "unheard_of", "canvas"]})").capabilityChips();
    const std::vector<ProviderCapability> expected{{"Canvas", "square.and.pencil", true}, {"Codex", "terminal", true}};
    EXPECT_EQ(chips, expected);
    EXPECT_TRUE(single(R"({"features": null})").capabilityChips().empty());
    EXPECT_TRUE(check("{}").capabilityChips().empty());
}

TEST(OpenAIAccountCheck, Notes) {
    // Fixes the locale and time zone so the cancel date prints the same on every machine.
    DateTexts::setOverrides({"en_US", "UTC"});
    // Notes come in a fixed order: missing subscription, overdue payment, cancel date, billing
    // period in title case, then deactivation. Only flags that are present and set to true add a
    // note, and an active subscription adds none.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {R"({"entitlement": {"has_active_subscription": false, "is_delinquent": true}})",
         {"No active subscription", "Payment overdue"}},
        {R"({"account": {"is_deactivated": true},
             "entitlement": {"has_active_subscription": false, "is_delinquent": true,
                             "cancels_at": "2025-04-01T00:00:00Z", "billing_period": "monthly"}})",
         {"No active subscription", "Payment overdue", "Cancels Apr 1, 2025", "Monthly", "Deactivated"}},
        // Absent flags say nothing; an empty billing period is no note.
        {R"({"account": {"is_deactivated": false}, "entitlement": {"billing_period": ""}})", {}},
        {R"({"entitlement": {"has_active_subscription": true, "billing_period": "YEARLY plan"}})", {"Yearly Plan"}},
    };
    for (const auto& [accountJSON, expected] : cases) {
        EXPECT_EQ(single(accountJSON).notes(), expected) << accountJSON;
    }
}

}  // namespace
}  // namespace tallyglass
