#pragma once

#include "model/Date.h"
#include "model/Decoder.h"
#include "model/QuotaWindow.h"
#include "model/WindowKind.h"
#include "providers/claude/ClaudeCloudCredit.h"
#include "providers/claude/ClaudeLimitEntry.h"
#include "providers/claude/ClaudeProductBreakdown.h"
#include "providers/claude/ClaudeSpend.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallyglass {

// The organization's usage body. It comes in two shapes and both are read: the current
// one lists self-describing "limits"; the older one has one member per fixed window
// ("five_hour", "seven_day", ...). Either may carry spend, breakdown and cloud credit.
struct ClaudeUsageResponse {
    // The value of one older window key.
    struct LegacyEntry {
        // Percentage used.
        std::optional<double> utilization;
        std::optional<Date> resetsAt;

        static LegacyEntry decode(const Decoder& d);
    };

    // An older window key with its label and kind.
    struct LegacyLabel {
        std::string_view key;
        std::string_view label;
        WindowKind kind;
    };
    static std::span<const LegacyLabel> legacyLabels();

    std::vector<ClaudeLimitEntry> limits;
    // The body has a non-null "limits" member (an empty list counts). Then the older keys
    // are not used even when present.
    bool hasLimits = false;
    std::optional<ClaudeProductBreakdown> breakdown;
    std::optional<ClaudeCloudCredit> cloudCredit;
    std::optional<ClaudeSpend> spend;
    // The older keys present with an object value, and the weekly windows the table does
    // not name yet ("seven_day_oauth_apps", later "seven_day_*"), in ascending key order.
    std::vector<std::pair<std::string, LegacyEntry>> legacy;

    // One window per limit entry with a percentage, in the body's order.
    std::vector<QuotaWindow> limitWindows() const;
    // One window per older key with a utilization, in key order; a weekly key the table
    // does not name is "Weekly — " and a readable form of the rest ("OAuth Apps").
    std::vector<QuotaWindow> legacyWindows() const;
    // "Extra usage credits", when extra usage is switched on.
    std::optional<QuotaWindow> spendWindow() const;
    // "Usage credits on" / "Usage credits off", when the spend block says which.
    std::vector<std::string> notes() const;

    // Fails with "No recognized Claude usage fields." when the body has neither limits,
    // nor an older window, nor spend, nor cloud credit.
    static ClaudeUsageResponse decode(const Decoder& d);
};

}  // namespace tallyglass
