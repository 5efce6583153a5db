/*
 * Decodes a Claude usage body of either shape and turns it into quota windows. A body with
 * "limits" yields windows from its limit entries. Otherwise the older keyed windows are read,
 * named through a fixed table or, for unlisted weekly keys, from the key itself. Spend comes from
 * "spend" or, failing that, "extra_usage", and feeds both the extra-usage window and the notes.
 * decode refuses a body that holds none of these figures.
 */
#include "providers/claude/ClaudeUsageResponse.h"

#include "model/DecodingError.h"
#include "model/QuotaSeverity.h"
#include "providers/claude/ClaudeExtraUsage.h"
#include "providers/claude/ClaudeTextCase.h"

#include <algorithm>
#include <array>

namespace tallyglass {
namespace {

// Each entry gives an older window key, its display label and its kind. Kind decides the order in
// ClaudeProvider::windows, where subcycle comes before cycle.
constexpr std::array<ClaudeUsageResponse::LegacyLabel, 6> legacyLabelTable{{
    {"one_hour", "Session (1h)", WindowKind::subcycle},
    {"five_hour", "Session (5h)", WindowKind::subcycle},
    {"seven_day", "Weekly — all models", WindowKind::cycle},
    {"seven_day_sonnet", "Weekly — Sonnet", WindowKind::cycle},
    {"seven_day_opus", "Weekly — Opus", WindowKind::cycle},
    {"thirty_day", "Monthly (30d)", WindowKind::cycle},
}};

const ClaudeUsageResponse::LegacyLabel* legacyLabel(std::string_view key) {
    for (const auto& entry : legacyLabelTable) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

// Examples: 42 gives 0.42, 150 gives 1.0 and -5 gives 0.0.
double clampedFraction(double percent) { return std::clamp(percent / 100.0, 0.0, 1.0); }

constexpr std::string_view weeklyPrefix = "seven_day_";

// A weekly window the table does not name yet ("seven_day_oauth_apps", and whatever the
// service adds next). "seven_day_breakdown" is the product breakdown, not a window.
bool isNewerWeeklyKey(std::string_view key) {
    // "seven_day_" alone has nothing after the prefix, so it is not a window.
    return key.starts_with(weeklyPrefix) && key.size() > weeklyPrefix.size() && key != "seven_day_breakdown" &&
           legacyLabel(key) == nullptr;
}

// "oauth_apps" -> "OAuth Apps": words capitalised as the limit labels are, the few
// abbreviations written as they are spelt.
std::string readableKey(std::string_view rest) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> spelt{{
        {"oauth", "OAuth"},
        {"api", "API"},
        {"cli", "CLI"},
        {"ui", "UI"},
    }};
    std::string label;
    std::size_t start = 0;
    // The <= lets a piece that ends at the string's end be visited. Empty pieces, from "__" or a
    // leading or trailing "_", are skipped, so "oauth__apps" reads "OAuth Apps".
    while (start <= rest.size()) {
        std::size_t end = rest.find('_', start);
        if (end == std::string_view::npos) end = rest.size();
        if (end > start) {
            const std::string_view word = rest.substr(start, end - start);
            if (!label.empty()) label += ' ';
            const auto known = std::find_if(spelt.begin(), spelt.end(), [&](const auto& entry) {
                // Both sides are capitalised before comparing, which makes the match
                // case-insensitive: "OAUTH" and "oauth" both become "Oauth".
                return ClaudeTextCase::capitalizedFirst(entry.first) == ClaudeTextCase::capitalizedFirst(word);
            });
            label += known != spelt.end() ? std::string(known->second) : ClaudeTextCase::capitalizedFirst(word);
        }
        start = end + 1;
    }
    return label;
}

}  // namespace

std::span<const ClaudeUsageResponse::LegacyLabel> ClaudeUsageResponse::legacyLabels() { return legacyLabelTable; }

std::vector<QuotaWindow> ClaudeUsageResponse::limitWindows() const {
    std::vector<QuotaWindow> windows;
    for (const ClaudeLimitEntry& entry : limits) {
        if (auto window = entry.window()) windows.push_back(std::move(*window));
    }
    return windows;
}

std::vector<QuotaWindow> ClaudeUsageResponse::legacyWindows() const {
    std::vector<QuotaWindow> windows;
    for (const auto& [key, entry] : legacy) {
        // Entries without a utilization are skipped. legacy holds its names in sorted order, so
        // the windows follow the key names.
        if (!entry.utilization) continue;
        QuotaWindow w;
        if (const LegacyLabel* known = legacyLabel(key)) {
            w.label = std::string(known->label);
            w.kind = known->kind;
        } else if (isNewerWeeklyKey(key)) {
            // Example: "seven_day_oauth_apps" becomes "Weekly — OAuth Apps".
            w.label = "Weekly \u2014 " + readableKey(std::string_view(key).substr(weeklyPrefix.size()));
            w.kind = WindowKind::cycle;
        } else {
            continue;
        }
        // The fraction is clamped but used keeps the raw percent. A utilization of 120 gives a
        // fraction of 1.0 with used 120 of limit 100.
        w.usedFraction = clampedFraction(*entry.utilization);
        w.unit = QuotaUnit::percent;
        w.used = *entry.utilization;
        w.limit = 100;
        w.resetsAt = entry.resetsAt;
        windows.push_back(std::move(w));
    }
    return windows;
}

std::optional<QuotaWindow> ClaudeUsageResponse::spendWindow() const {
    // Only an explicit enabled of true yields the window; an absent or false switch gives none.
    if (!spend || spend->enabled != true) return std::nullopt;
    const std::optional<double> used = spend->used ? spend->used->majorValue() : std::nullopt;
    const std::optional<double> limit = spend->limit ? spend->limit->majorValue() : std::nullopt;

    QuotaWindow w;
    w.label = "Extra usage credits";
    w.kind = WindowKind::cycle;
    // A sent percent wins. Without one: used 30 with limit 50 gives 0.6, used 80 with limit 50
    // gives 1.0, and a zero or missing limit leaves the fraction unset.
    if (spend->percent) {
        w.usedFraction = clampedFraction(*spend->percent);
    } else if (used && limit && *limit > 0) {
        // Capped at full but not floored: the service's figures are passed on as sent.
        w.usedFraction = std::min(*used / *limit, 1.0);
    }
    w.unit = QuotaUnit::usd;
    w.used = used;
    w.limit = limit;
    if (spend->canPurchaseCredits == true) w.detail = "Covers you past plan limits";
    w.severity = quotaSeverity(spend->severity);
    return w;
}

std::vector<std::string> ClaudeUsageResponse::notes() const {
    // There is one note when the body states the switch either way, and none when it is absent.
    if (!spend || !spend->enabled) return {};
    return {*spend->enabled ? "Usage credits on" : "Usage credits off"};
}

ClaudeUsageResponse::LegacyEntry ClaudeUsageResponse::LegacyEntry::decode(const Decoder& d) {
    LegacyEntry entry;
    entry.utilization = d.optional<double>("utilization");
    entry.resetsAt = d.optional<Date>("resets_at");
    return entry;
}

ClaudeUsageResponse ClaudeUsageResponse::decode(const Decoder& d) {
    ClaudeUsageResponse usage;
    // hasLimits is true for a present, non-null "limits" even when the list is empty. An empty
    // list still selects the limit route and hides the older windows.
    usage.hasLimits = d.contains("limits") && !d.member("limits").isNull();
    usage.limits = d.optional<std::vector<ClaudeLimitEntry>>("limits").value_or(std::vector<ClaudeLimitEntry>{});
    usage.spend = d.optional<ClaudeSpend>("spend");
    // Claude Code's sign-in reads the same figures as "extra_usage".
    if (!usage.spend) {
        // "extra_usage" is read only when no "spend" block was decoded, and then converted into
        // the same ClaudeSpend form.
        if (auto extra = d.optional<ClaudeExtraUsage>("extra_usage")) usage.spend = extra->spend();
    }
    usage.breakdown = d.optional<ClaudeProductBreakdown>("seven_day_breakdown");
    usage.cloudCredit = d.optional<ClaudeCloudCredit>("iguana_necktie");

    // Only the known older keys are decoded, so members of any other shape are ignored.
    std::vector<std::string> names;
    for (const auto& member : d.members()) names.push_back(member.first);
    // Sorting the names fixes the order of the older windows regardless of the member order the
    // decoder reports.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (legacyLabel(name) != nullptr) {
            // Known keys are decoded without a catch, so their decoding errors are not caught
            // here, unlike the newer weekly keys below.
            if (auto entry = d.optional<LegacyEntry>(name)) usage.legacy.emplace_back(name, std::move(*entry));
        } else if (isNewerWeeklyKey(name) && d.member(name).json().is_object()) {
            // A window the service added lately: shown when it reads as one, and never a
            // reason to refuse the body's other figures when it does not.
            try {
                usage.legacy.emplace_back(name, d.member(name).decode<LegacyEntry>());
            } catch (const DecodingError&) {
            }
        }
    }

    // The product breakdown is not part of this check, so a body holding only
    // "seven_day_breakdown" is still refused.
    if (!usage.hasLimits && usage.legacy.empty() && !usage.spend && !usage.cloudCredit) {
        d.dataCorrupted("No recognized Claude usage fields.");
    }
    return usage;
}

}  // namespace tallyglass
