/*
 * Builds the detail tables of a Claude snapshot from the usage body and three optional extras.
 * Each private builder returns a section or none, and sections keeps the present ones in a fixed
 * order. Money is written as dollars with two decimals through fixed, so the user's locale never
 * changes the decimal mark.
 */
#include "providers/claude/ClaudeUsageDetails.h"

#include "model/DateTexts.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace tallyglass::ClaudeUsageDetails {
namespace {

// printf's "%.<precision>f" as the "C" locale writes it. The desktop program runs under
// the user's locale, where printf itself would write "$12,34" for a German user.
std::string fixed(double value, int precision) {
    // Non-finite values are spelt out here and never reach to_chars.
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    std::array<char, 400> buffer{};  // the largest double has 309 integer digits
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
    return std::string(buffer.data(), result.ptr);
}

// Example: 12.345 gives "$12.35" and -3 gives "$-3.00".
std::string dollars(double amount) { return "$" + fixed(amount, 2); }

UsageStat row(std::string label, std::string value) {
    return UsageStat{std::move(label), std::move(value), std::nullopt, std::nullopt};
}

std::optional<UsageSection> usageCredits(const ClaudeUsageResponse& usage,
                                         const std::optional<ClaudeCreditBalance>& credits,
                                         const std::optional<ClaudeSpendLimit>& spend) {
    std::vector<UsageStat> rows;
    // The balance is in cents, so an amount of 1234 shows as "$12.34". A balance in any other
    // currency is left out rather than shown with a dollar sign.
    if (credits && credits->amount && credits->currency == "USD") {
        rows.push_back(row("Available balance", dollars(*credits->amount / 100)));
    }

    // The spend-limit endpoint knows the switch best; the usage body's copy stands in
    // when that endpoint did not answer.
    std::optional<bool> enabled;
    // An answer from the spend-limit endpoint that lacks is_enabled falls through to the body's
    // copy. If neither has the switch, the row is left out.
    if (spend && spend->isEnabled) {
        enabled = spend->isEnabled;
    } else if (usage.spend && usage.spend->enabled) {
        enabled = usage.spend->enabled;
    }
    if (enabled) rows.push_back(row("Usage credits", *enabled ? "On" : "Off"));

    // The spend-limit amounts are also in cents. Both rows are dropped when the currency is
    // anything other than USD.
    if (spend && spend->currency == "USD") {
        if (spend->usedCredits) rows.push_back(row("Spent this month", dollars(*spend->usedCredits / 100)));
        if (spend->monthlyCreditLimit) {
            rows.push_back(row("Monthly spend limit", dollars(*spend->monthlyCreditLimit / 100)));
        }
    }
    // true reads "Off" and false reads "Configured". An absent value leaves the row out.
    if (credits && credits->autoReloadIsOff) {
        rows.push_back(row("Auto-reload", *credits->autoReloadIsOff ? "Off" : "Configured"));
    }

    if (rows.empty()) return std::nullopt;
    return UsageSection{"Usage credits", std::nullopt, std::move(rows)};
}

std::optional<UsageSection> cloudCredits(const ClaudeUsageResponse& usage) {
    // The section needs a remaining amount. The cloud figures are already in dollars, so unlike
    // the credit amounts they are not divided by 100.
    if (!usage.cloudCredit || !usage.cloudCredit->remainingDollars) return std::nullopt;
    const ClaudeCloudCredit& credit = *usage.cloudCredit;
    std::vector<UsageStat> rows;
    rows.push_back(row("Remaining", dollars(*credit.remainingDollars)));
    if (credit.limitDollars) rows.push_back(row("Included", dollars(*credit.limitDollars)));
    if (credit.usedDollars) rows.push_back(row("Spent", dollars(*credit.usedDollars)));
    if (credit.resetsAt) rows.push_back(row("Expires", DateTexts::abbreviatedDateShortTime(*credit.resetsAt)));
    return UsageSection{"Cloud session credits", std::nullopt, std::move(rows)};
}

std::optional<UsageSection> limitResets(const std::optional<ClaudeResetResponse>& resets) {
    if (!resets || !resets->resets || !resets->resets->grants || resets->resets->grants->empty()) {
        return std::nullopt;
    }
    std::vector<UsageStat> rows;
    for (const auto& grant : *resets->resets->grants) {
        // Example: label "Weekly" with resets_left 2 gives the row "Weekly" / "2 left". The expiry
        // becomes the row's detail only when ends_at was sent.
        UsageStat stat = row(grant.label, std::to_string(grant.resetsLeft) + " left");
        if (grant.endsAt) stat.detail = "Expires " + DateTexts::abbreviatedDate(*grant.endsAt);
        rows.push_back(std::move(stat));
    }
    return UsageSection{"Usage limit resets", std::nullopt, std::move(rows)};
}

std::optional<UsageSection> productBreakdown(const ClaudeUsageResponse& usage) {
    if (!usage.breakdown || usage.breakdown->rows.empty()) return std::nullopt;
    std::vector<UsageStat> rows;
    for (const auto& product : usage.breakdown->rows) {
        // A percent of 37.6 shows as "38%", with 0.376 as the fourth member. That fraction is not
        // clamped.
        rows.push_back(
            UsageStat{product.displayName, fixed(product.percent, 0) + "%", std::nullopt, product.percent / 100});
    }
    return UsageSection{"This week by product", "Share of this week's usage", std::move(rows)};
}

}  // namespace

std::vector<UsageSection> sections(const ClaudeUsageResponse& usage, const std::optional<ClaudeCreditBalance>& credits,
                                   const std::optional<ClaudeSpendLimit>& spend,
                                   const std::optional<ClaudeResetResponse>& resets) {
    std::vector<UsageSection> result;
    // All four builders run before any result is checked. Empty results are dropped and the rest
    // keep this order.
    for (auto section :
         {usageCredits(usage, credits, spend), cloudCredits(usage), limitResets(resets), productBreakdown(usage)}) {
        if (section) result.push_back(std::move(*section));
    }
    return result;
}

}  // namespace tallyglass::ClaudeUsageDetails
