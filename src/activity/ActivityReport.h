#pragma once

#include "activity/ActivityIndex.h"
#include "activity/PriceTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

enum class ActivityGrouping { day, project, model, session };

std::optional<ActivityGrouping> activityGroupingNamed(std::string_view name);

// "7d", "30d" (days back, today counted) or "2026-03-01": the first day reported.
std::optional<int> parseActivitySince(std::string_view text, int today);

struct ActivityRow {
    std::string label;  // the day (YYYY-MM-DD), project folder, model or session id
    TokenCounts tokens;
    std::int64_t calls = 0;
    double cost = 0;           // estimate at API list prices, of the calls with a known price
    bool costKnown = false;    // some tokens had a price
    bool costComplete = true;  // every token had one
};

// Token use since `fromDay`, grouped one way, with the estimated cost at list prices.
struct ActivityReport {
    ActivityGrouping grouping = ActivityGrouping::day;
    int fromDay = 0;
    std::vector<ActivityRow> rows;  // days in order; otherwise the largest first
    ActivityRow total;

    static ActivityReport build(ActivityIndex& index, const PriceTable& prices, int fromDay, ActivityGrouping grouping,
                                std::optional<ActivityTool> tool);
};

// The report as the command line prints it: an aligned table with a total row and the
// note that costs are estimates; the same rows as JSON, or as CSV with a header line.
std::string activityTable(const ActivityReport& report);
std::string activityJSON(const ActivityReport& report);
std::string activityCSV(const ActivityReport& report);

// "12.3M", "845k", "912": a token count short enough for a chart's label.
std::string shortTokenCount(std::int64_t tokens);
// "$12.34", or "—" when no price was known.
std::string costText(const ActivityRow& row);

}  // namespace tallyglass
