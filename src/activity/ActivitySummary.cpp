/*
 * Turns one tool's indexed calls into the panel's summary. build lays out 30 empty local days
 * ending today and prices each index row into its day. It tallies the last 7 days' tokens per
 * project and model, folds the days into today and week totals, and fetches 5-minute buckets
 * covering 8 days. Cost flags combine so that a total counts as known if any part had a price, and
 * as complete only if all parts did.
 */
#include "activity/ActivitySummary.h"

#include "activity/LogTime.h"

#include <algorithm>
#include <map>

namespace tallyglass {

namespace {

// A row without a price marks the day incomplete only if it carried tokens, so empty rows never
// spoil the flag.
void addPriced(ActivitySummary::Day& day, const TokenCounts& tokens, std::optional<double> cost) {
    day.tokens += tokens;
    if (cost) {
        day.cost += *cost;
        day.costKnown = true;
    } else if (!tokens.empty()) {
        day.costComplete = false;
    }
}

void addDay(ActivitySummary::Day& into, const ActivitySummary::Day& day) {
    into.tokens += day.tokens;
    into.cost += day.cost;
    into.costKnown = into.costKnown || day.costKnown;
    into.costComplete = into.costComplete && day.costComplete;
}

std::vector<ActivitySummary::Ranked> top(const std::map<std::string, std::int64_t>& totals) {
    std::vector<ActivitySummary::Ranked> ranked;
    for (const auto& [name, tokens] : totals) ranked.push_back({name, tokens});
    // stable_sort keeps the map's name order among equal totals, so ties rank by name.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.tokens > b.tokens; });
    if (ranked.size() > static_cast<std::size_t>(ActivitySummary::topCount)) ranked.resize(ActivitySummary::topCount);
    return ranked;
}

}  // namespace

bool ActivitySummary::empty() const {
    return std::all_of(days.begin(), days.end(), [](const Day& d) { return d.tokens.empty(); });
}

std::optional<std::int64_t> ActivitySummary::tokensSince(std::int64_t epochSeconds) const {
    if (buckets.empty() || epochSeconds < bucketsStart) return std::nullopt;
    // Integer division rounds down to the bucket holding epochSeconds, so that whole bucket
    // counts. For example, 700 s after the start gives bucket 2, which covers 600 to 899 s.
    const auto first = static_cast<std::size_t>((epochSeconds - bucketsStart) / bucketSeconds);
    std::int64_t sum = 0;
    for (std::size_t i = first; i < buckets.size(); ++i) sum += buckets[i];
    return sum;
}

ActivitySummary ActivitySummary::build(ActivityIndex& index, const PriceTable& prices, ActivityTool tool,
                                       std::int64_t now) {
    ActivitySummary s;
    s.tool = tool;
    const int today = localDay(now);
    const int first = addDays(today, -(dayCount - 1));
    const int weekStart = addDays(today, -(weekDays - 1));
    for (int i = 0; i < dayCount; ++i) {
        Day day;
        day.day = addDays(first, i);
        s.days.push_back(day);
    }
    std::map<std::string, std::int64_t> projects, models;
    for (const auto& row : index.days(first, tool)) {
        const auto at = std::find_if(s.days.begin(), s.days.end(), [&](const Day& d) { return d.day == row.day; });
        if (at == s.days.end()) continue;  // a day in the future (a clock that was wrong)
        addPriced(*at, row.tokens, prices.cost(row.model, row.day, row.tokens));
        if (row.day >= weekStart) {
            projects[row.project] += row.tokens.total();
            models[row.model] += row.tokens.total();
        }
    }
    s.today.day = today;
    s.week.day = weekStart;
    for (const auto& d : s.days) {
        if (d.day == today) addDay(s.today, d);
        if (d.day >= weekStart) addDay(s.week, d);
    }
    s.topProjects = top(projects);
    s.topModels = top(models);
    // Aligns the window to whole 5-minute buckets so the last one holds now. With now = 1000,
    // 1000/300 = 3, so the start is (3 - 2304 + 1) * 300 = -690000, and bucket 2303 begins at 900.
    s.bucketsStart = (now / bucketSeconds - bucketCount + 1) * bucketSeconds;
    s.buckets = index.tokenBuckets(s.bucketsStart, bucketSeconds, bucketCount, tool);
    return s;
}

}  // namespace tallyglass
