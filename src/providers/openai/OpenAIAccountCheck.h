#pragma once

#include "model/Date.h"
#include "model/Decoder.h"
#include "model/ProviderCapability.h"
#include "net/LenientDate.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// The accounts the ChatGPT user belongs to ("backend-api/accounts/check/..."), each with
// its plan, subscription and enabled features. One of them, the primary, speaks for the
// snapshot: its plan, billing cycle, feature chips and account notes.
struct OpenAIAccountCheck {
    struct Account {
        struct Info {
            std::optional<std::string> accountId;
            std::optional<std::string> planType;
            std::optional<std::string> planDisplayName;
            std::optional<bool> isDeactivated;
            std::optional<std::string> structure;
            std::optional<bool> hasPreviouslyPaidSubscription;

            static Info decode(const Decoder& d);
        };

        struct Entitlement {
            std::optional<std::string> subscriptionPlan;
            std::optional<bool> hasActiveSubscription;
            std::optional<std::string> billingPeriod;
            std::optional<bool> isDelinquent;
            std::optional<LenientDate> expiresAt;
            std::optional<LenientDate> renewsAt;
            std::optional<LenientDate> cancelsAt;

            static Entitlement decode(const Decoder& d);
        };

        std::optional<Info> account;
        std::optional<Entitlement> entitlement;
        std::optional<std::vector<std::string>> features;

        static Account decode(const Decoder& d);
    };

    // A feature the panel shows as a chip when the primary account has it.
    struct InterestingFeature {
        std::string_view label;
        std::string_view symbol;
        std::string_view featureKey;
    };
    static const std::vector<InterestingFeature>& interestingFeatures();

    std::optional<std::map<std::string, Account>> accounts;
    std::optional<std::vector<std::string>> accountOrdering;

    // The service's own ordering first, then "default", then every other account by id.
    std::vector<Account> orderedAccounts() const;
    // The first account with an active subscription, else the first account.
    std::optional<Account> primary() const;
    // No real account behind the session (no primary, no id, or a guest plan).
    bool isGuest() const;
    std::optional<std::string> planLabel() const;
    std::optional<Date> cycleEnd() const;
    std::vector<ProviderCapability> capabilityChips() const;
    std::vector<std::string> notes() const;

    // "pro" -> "Pro", "biz" -> "Team", ...; none for a plan type the table does not know.
    static std::optional<std::string> label(std::string_view planType);
    // A raw plan text as a title: "chatgptplusplan" -> "Plus", "team_workspace" -> "Team
    // Workspace".
    static std::string tidiedPlan(std::string_view plan);

    static OpenAIAccountCheck decode(const Decoder& d);
};

}  // namespace tallyglass
