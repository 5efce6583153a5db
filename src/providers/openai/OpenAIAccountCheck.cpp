/*
 * Decodes the accounts-check answer into optional fields, then derives what the snapshot shows
 * from one primary account. orderedAccounts builds a fixed order from the service's ordering, a
 * "default" id and the map's sorted keys, and primary picks from that order. Guest status, plan
 * label, cycle end, chips and notes each call primary afresh, so for the same decoded data they
 * all speak of the same account. The static label and tidiedPlan helpers turn raw plan strings
 * into display text.
 */
#include "providers/openai/OpenAIAccountCheck.h"

#include "model/DateTexts.h"
#include "providers/openai/OpenAIText.h"

#include <set>

namespace tallyglass {
namespace {

// Copies the text with every non-overlapping, case-sensitive occurrence of part left out, scanning
// left to right. Expects a non-empty part.
std::string removingAll(std::string text, std::string_view part) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(part, start)) != std::string::npos; start = found + part.size()) {
        result.append(text, start, found - start);
    }
    result.append(text, start);
    return result;
}

// Strips ASCII whitespace from both ends and gives an empty view when nothing else is left; the
// view stays valid only while the caller's text lives.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// True only when a plan is present and contains "guest" after openai::lowercased.
bool mentionsGuest(const std::optional<std::string>& plan) {
    return plan && openai::lowercased(*plan).find("guest") != std::string::npos;
}

std::optional<Date> dateOf(const std::optional<LenientDate>& date) { return date ? date->value : std::nullopt; }

}  // namespace

OpenAIAccountCheck::Account::Info OpenAIAccountCheck::Account::Info::decode(const Decoder& d) {
    Info info;
    info.accountId = d.optional<std::string>("account_id");
    info.planType = d.optional<std::string>("plan_type");
    info.planDisplayName = d.optional<std::string>("plan_display_name");
    info.isDeactivated = d.optional<bool>("is_deactivated");
    info.structure = d.optional<std::string>("structure");
    info.hasPreviouslyPaidSubscription = d.optional<bool>("has_previously_paid_subscription");
    return info;
}

OpenAIAccountCheck::Account::Entitlement OpenAIAccountCheck::Account::Entitlement::decode(const Decoder& d) {
    Entitlement entitlement;
    entitlement.subscriptionPlan = d.optional<std::string>("subscription_plan");
    entitlement.hasActiveSubscription = d.optional<bool>("has_active_subscription");
    entitlement.billingPeriod = d.optional<std::string>("billing_period");
    entitlement.isDelinquent = d.optional<bool>("is_delinquent");
    entitlement.expiresAt = d.optional<LenientDate>("expires_at");
    entitlement.renewsAt = d.optional<LenientDate>("renews_at");
    entitlement.cancelsAt = d.optional<LenientDate>("cancels_at");
    return entitlement;
}

OpenAIAccountCheck::Account OpenAIAccountCheck::Account::decode(const Decoder& d) {
    Account account;
    account.account = d.optional<Info>("account");
    account.entitlement = d.optional<Entitlement>("entitlement");
    account.features = d.optional<std::vector<std::string>>("features");
    return account;
}

OpenAIAccountCheck OpenAIAccountCheck::decode(const Decoder& d) {
    OpenAIAccountCheck check;
    check.accounts = d.optional<std::map<std::string, Account>>("accounts");
    check.accountOrdering = d.optional<std::vector<std::string>>("account_ordering");
    return check;
}

const std::vector<OpenAIAccountCheck::InterestingFeature>& OpenAIAccountCheck::interestingFeatures() {
    // Built once on first call; the views point into string literals, so they outlive every
    // caller. Chips appear in this table's order.
    static const std::vector<InterestingFeature> table{
        {"GPT-5", "sparkles", "gpt5"},
        {"GPT-5 Pro", "sparkles.square.filled.on.square", "gpt5_pro"},
        {"Canvas", "square.and.pencil", "canvas"},
        {"Search", "magnifyingglass", "search_tool"},
        {"Voice", "waveform", "voice_mode_tool_enabled"},
        {"Screen share", "rectangle.on.rectangle", "video_screen_sharing"},
        {"Image editor", "photo", "d3_editor"},
        {"Codex", "terminal", "wham"},
        {"Projects", "folder", "projects"},
    };
    return table;
}

std::vector<OpenAIAccountCheck::Account> OpenAIAccountCheck::orderedAccounts() const {
    std::vector<Account> result;
    if (!accounts || accounts->empty()) return result;

    // Example: ordering ["b", "x"] over accounts {"a", "b", "default"} yields b, default, a. "x"
    // has no account and is skipped, and the set counts "b" and "default" once although each is
    // listed twice.
    std::vector<std::string> candidates = accountOrdering.value_or(std::vector<std::string>{});
    candidates.push_back("default");
    for (const auto& [id, account] : *accounts) candidates.push_back(id);  // sorted by std::map

    std::set<std::string> taken;
    for (const std::string& id : candidates) {
        if (!taken.insert(id).second) continue;
        if (const auto found = accounts->find(id); found != accounts->end()) result.push_back(found->second);
    }
    return result;
}

std::optional<OpenAIAccountCheck::Account> OpenAIAccountCheck::primary() const {
    // Only an explicit hasActiveSubscription of true counts; a missing flag does not. With no
    // active account the first ordered one is used, and with no accounts there is none.
    const std::vector<Account> ordered = orderedAccounts();
    for (const Account& account : ordered) {
        if (account.entitlement && account.entitlement->hasActiveSubscription == true) return account;
    }
    if (ordered.empty()) return std::nullopt;
    return ordered.front();
}

bool OpenAIAccountCheck::isGuest() const {
    const std::optional<Account> chosen = primary();
    // A missing primary, missing account info, or a missing or empty id counts as guest before any
    // plan text is checked.
    if (!chosen || !chosen->account) return true;
    const Account::Info& info = *chosen->account;
    if (!info.accountId || info.accountId->empty()) return true;
    return mentionsGuest(info.planType) ||
           (chosen->entitlement && mentionsGuest(chosen->entitlement->subscriptionPlan));
}

std::optional<std::string> OpenAIAccountCheck::label(std::string_view planType) {
    // Matches the whole lowercased type only, so "plus_monthly" gets none here and planLabel moves
    // on to its later sources.
    const std::string plan = openai::lowercased(planType);
    if (plan == "pro" || plan == "prolite") return "Pro";
    if (plan == "plus") return "Plus";
    if (plan == "free") return "Free";
    if (plan == "team" || plan == "business" || plan == "biz") return "Team";
    if (plan == "enterprise") return "Enterprise";
    if (plan == "edu") return "Edu";
    return std::nullopt;
}

std::string OpenAIAccountCheck::tidiedPlan(std::string_view plan) {
    // Removes "chatgpt" and then "plan", both case-sensitive, and turns underscores into spaces:
    // "chatgpt_plus_plan" becomes "_plus_", then " plus ", then "plus" once trimmed.
    std::string text = removingAll(removingAll(std::string(plan), "chatgpt"), "plan");
    for (char& c : text) {
        if (c == '_') c = ' ';
    }
    const std::string_view core = trimmed(text);
    // When nothing is left, for example with "plan" alone, the untouched input is capitalized
    // instead of an empty core.
    return openai::capitalizedWords(core.empty() ? plan : core);
}

// Sources are tried in order: the known label for the plan type, a non-empty display name, the
// tidied subscription plan, and the tidied plan type. A subscription plan that is present but
// empty ends the search with none, so the plan type is not tried in that case.
std::optional<std::string> OpenAIAccountCheck::planLabel() const {
    const std::optional<Account> chosen = primary();
    if (!chosen) return std::nullopt;
    const std::optional<std::string> planType = chosen->account ? chosen->account->planType : std::nullopt;

    if (planType) {
        if (auto known = label(*planType)) return known;
    }
    if (chosen->account && chosen->account->planDisplayName && !chosen->account->planDisplayName->empty()) {
        return chosen->account->planDisplayName;
    }
    if (chosen->entitlement && chosen->entitlement->subscriptionPlan) {
        const std::string& subscription = *chosen->entitlement->subscriptionPlan;
        if (subscription.empty()) return std::nullopt;
        return tidiedPlan(subscription);
    }
    if (planType && !planType->empty()) return tidiedPlan(*planType);
    return std::nullopt;
}

std::optional<Date> OpenAIAccountCheck::cycleEnd() const {
    const std::optional<Account> chosen = primary();
    if (!chosen || !chosen->entitlement) return std::nullopt;
    const Account::Entitlement& e = *chosen->entitlement;
    // Renewal comes first, then expiry, then cancellation; an entry with no date value falls
    // through to the next one.
    if (auto date = dateOf(e.renewsAt)) return date;
    if (auto date = dateOf(e.expiresAt)) return date;
    return dateOf(e.cancelsAt);
}

std::vector<ProviderCapability> OpenAIAccountCheck::capabilityChips() const {
    const std::optional<Account> chosen = primary();
    // std::less<> lets the table's string_view keys be looked up without building strings;
    // repeated feature names collapse.
    std::set<std::string, std::less<>> features;
    if (chosen && chosen->features) features.insert(chosen->features->begin(), chosen->features->end());

    std::vector<ProviderCapability> chips;
    // A feature the table does not list never becomes a chip, however the service names it.
    for (const InterestingFeature& feature : interestingFeatures()) {
        if (!features.contains(feature.featureKey)) continue;
        ProviderCapability chip;
        chip.label = std::string(feature.label);
        chip.symbol = std::string(feature.symbol);
        chip.isEnabled = true;
        chips.push_back(std::move(chip));
    }
    return chips;
}

std::vector<std::string> OpenAIAccountCheck::notes() const {
    std::vector<std::string> result;
    const std::optional<Account> chosen = primary();
    if (!chosen) return result;
    if (const auto& e = chosen->entitlement) {
        // The flags are compared with false and true explicitly, so an absent flag adds no note.
        if (e->hasActiveSubscription == false) result.push_back("No active subscription");
        if (e->isDelinquent == true) result.push_back("Payment overdue");
        if (const auto cancels = dateOf(e->cancelsAt)) {
            result.push_back("Cancels " + DateTexts::abbreviatedDate(*cancels));
        }
        if (e->billingPeriod && !e->billingPeriod->empty()) {
            result.push_back(openai::capitalizedWords(*e->billingPeriod));
        }
    }
    // Deactivation comes last, after every entitlement note, and only when the flag is true.
    if (chosen->account && chosen->account->isDeactivated == true) result.push_back("Deactivated");
    return result;
}

}  // namespace tallyglass
