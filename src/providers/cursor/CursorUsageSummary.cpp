/*
 * Decodes the usage summary and derives the percent-based "Included usage" window and the "Usage
 * breakdown" table from it. decode reports a body without individualUsage as corrupted data rather
 * than returning an empty summary. windows and sections then read only the plan's percentages and
 * the on-demand flag, and the provider passes windows the cycle end it has worked out.
 */
#include "providers/cursor/CursorUsageSummary.h"

#include "providers/cursor/CursorText.h"

#include <algorithm>

namespace tallyglass {
namespace {

QuotaWindow includedUsageWindow(std::optional<Date> reset) {
    QuotaWindow window;
    window.label = "Included usage";
    window.kind = WindowKind::cycle;
    window.unit = QuotaUnit::percent;
    window.resetsAt = reset;
    return window;
}

UsageStat row(std::string label, std::string value) {
    UsageStat stat;
    stat.label = std::move(label);
    stat.value = std::move(value);
    return stat;
}

}  // namespace

CursorUsageSummary::Plan CursorUsageSummary::Plan::decode(const Decoder& d) {
    Plan plan;
    plan.enabled = d.optional<bool>("enabled");
    plan.autoPercentUsed = d.optional<double>("autoPercentUsed");
    plan.apiPercentUsed = d.optional<double>("apiPercentUsed");
    plan.totalPercentUsed = d.optional<double>("totalPercentUsed");
    return plan;
}

CursorUsageSummary::OnDemand CursorUsageSummary::OnDemand::decode(const Decoder& d) {
    OnDemand onDemand;
    onDemand.enabled = d.optional<bool>("enabled");
    return onDemand;
}

CursorUsageSummary::IndividualUsage CursorUsageSummary::IndividualUsage::decode(const Decoder& d) {
    IndividualUsage usage;
    usage.plan = d.optional<Plan>("plan");
    usage.onDemand = d.optional<OnDemand>("onDemand");
    return usage;
}

CursorUsageSummary CursorUsageSummary::decode(const Decoder& d) {
    CursorUsageSummary summary;
    summary.billingCycleStart = d.optional<Date>("billingCycleStart");
    summary.billingCycleEnd = d.optional<Date>("billingCycleEnd");
    summary.membershipType = d.optional<std::string>("membershipType");
    summary.isUnlimited = d.optional<bool>("isUnlimited");
    // Presence is checked before the optional read, so a body lacking the key fails to decode
    // instead of yielding a summary with no individual usage.
    if (!d.contains("individualUsage")) d.dataCorrupted("No individual Cursor usage summary.");
    summary.individualUsage = d.optional<IndividualUsage>("individualUsage");
    return summary;
}

std::vector<QuotaWindow> CursorUsageSummary::windows(std::optional<Date> reset) const {
    const std::optional<Plan>& plan = individualUsage ? individualUsage->plan : std::nullopt;
    // A missing or disabled plan gives no window at all, even for an unlimited account.
    if (!plan || plan->enabled != true) return {};

    QuotaWindow window = includedUsageWindow(reset);
    // Unlimited wins over any percentage: the window carries no used, limit or fraction figures.
    if (isUnlimited == true) {
        window.isUnlimited = true;
        return {window};
    }
    if (!plan->totalPercentUsed) return {};
    const double percent = *plan->totalPercentUsed;
    // The summary reports a percent, so 142 becomes a full bar (1.0) while used still shows 142
    // against a limit of 100.
    window.usedFraction = std::clamp(percent / 100.0, 0.0, 1.0);
    window.used = percent;
    window.limit = 100.0;
    return {window};
}

std::vector<UsageSection> CursorUsageSummary::sections() const {
    if (!individualUsage) return {};
    std::vector<UsageStat> rows;
    // The auto and API percentages appear here even when the plan is not enabled, unlike the
    // window.
    if (const auto& plan = individualUsage->plan) {
        if (plan->autoPercentUsed) rows.push_back(row("Auto usage", CursorText::percentUsed(*plan->autoPercentUsed)));
        if (plan->apiPercentUsed) rows.push_back(row("API usage", CursorText::percentUsed(*plan->apiPercentUsed)));
    }
    // `onDemand->enabled` only tests that the optional holds a value, so any present flag adds a
    // row. The row then shows true as "Enabled" and false as "Off".
    if (const auto& onDemand = individualUsage->onDemand; onDemand && onDemand->enabled) {
        rows.push_back(row("On-demand usage", *onDemand->enabled ? "Enabled" : "Off"));
    }
    // With no rows the table is left out entirely rather than shown empty.
    if (rows.empty()) return {};
    UsageSection section;
    section.title = "Usage breakdown";
    section.rows = std::move(rows);
    return {section};
}

}  // namespace tallyglass
