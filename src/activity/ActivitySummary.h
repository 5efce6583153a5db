#pragma once

#include "activity/ActivityIndex.h"
#include "activity/PriceTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallyglass {

// What the panel shows of one tool's activity: the last 30 local days (empty days
// included), today and the last 7 days with their estimated cost, the week's top
// projects and models, and fine-grained recent totals so any quota window's start in the
// last 8 days can be answered ("tokens since this 5-hour window began").
struct ActivitySummary {
    struct Day {
        int day = 0;  // YYYYMMDD
        TokenCounts tokens;
        double cost = 0;           // estimate at API list prices
        bool costKnown = false;    // some of the day's tokens had a price
        bool costComplete = true;  // all of them had one
    };
    struct Ranked {
        std::string name;
        std::int64_t tokens = 0;
    };

    static constexpr int dayCount = 30;
    static constexpr int weekDays = 7;
    static constexpr int topCount = 3;
    static constexpr std::int64_t bucketSeconds = 300;
    static constexpr int bucketCount = 8 * 24 * 12;  // 8 days of 5 minutes

    ActivityTool tool = ActivityTool::claude;
    std::vector<Day> days;  // oldest first; the last is today
    Day today, week;        // week: the last 7 days, today included
    std::vector<Ranked> topProjects, topModels;
    std::int64_t bucketsStart = 0;      // epoch seconds of the first bucket
    std::vector<std::int64_t> buckets;  // tokens per 5 minutes

    // No call in the 30 days: the tool has no logs, or has not been used.
    bool empty() const;
    // Tokens of calls at or after `epochSeconds`, to the 5 minutes (none before the
    // buckets' start: that is further back than 8 days).
    std::optional<std::int64_t> tokensSince(std::int64_t epochSeconds) const;

    static ActivitySummary build(ActivityIndex& index, const PriceTable& prices, ActivityTool tool, std::int64_t now);
};

}  // namespace tallyglass
