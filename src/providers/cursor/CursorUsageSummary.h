#pragma once

#include "model/Date.h"
#include "model/Decoder.h"
#include "model/QuotaWindow.h"
#include "model/UsageSection.h"

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// The usage summary (api/usage-summary): the main source of a Cursor snapshot.
struct CursorUsageSummary {
    // Percentages of the plan's included usage.
    struct Plan {
        std::optional<bool> enabled;
        std::optional<double> autoPercentUsed;
        std::optional<double> apiPercentUsed;
        std::optional<double> totalPercentUsed;

        static Plan decode(const Decoder& d);
    };
    struct OnDemand {
        std::optional<bool> enabled;

        static OnDemand decode(const Decoder& d);
    };
    struct IndividualUsage {
        std::optional<Plan> plan;
        std::optional<OnDemand> onDemand;

        static IndividualUsage decode(const Decoder& d);
    };

    std::optional<Date> billingCycleStart;
    std::optional<Date> billingCycleEnd;
    std::optional<std::string> membershipType;
    std::optional<bool> isUnlimited;
    // The member must be present, though it may be null: a body without it is not an
    // individual usage summary (a team-only answer, say) and fails to decode.
    std::optional<IndividualUsage> individualUsage;

    static CursorUsageSummary decode(const Decoder& d);

    // The "Included usage" window (zero or one), resetting at `reset`.
    std::vector<QuotaWindow> windows(std::optional<Date> reset) const;
    // The "Usage breakdown" table (zero or one).
    std::vector<UsageSection> sections() const;
};

}  // namespace tallyglass
