/*
 * Tests the quota outlook helpers: the remaining percent derived from a used fraction, the reset
 * countdown text, the projected moment a window runs out at a given rate, and the wording of that
 * projection. Every date case measures against one fixed `now`, so the expected texts never depend
 * on the clock. The projection wording test pins locale and time zone through DateTexts overrides
 * and resets them with an empty override at its end.
 */
#include "model/QuotaOutlook.h"

#include "model/DateTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace tallyglass {
namespace {

using namespace QuotaOutlook;

// NaN and infinity probe the edges: NaN gives no percent at all, while infinity clamps like any
// overdrawn fraction.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const Date now = Date::fromTimeIntervalSince1970(1'741'944'413);  // 2025-03-14 09:26:53 UTC

TEST(QuotaOutlook, RemainingPercentClampsAndRoundsHalfAwayFromZero) {
    const std::pair<double, std::optional<int>> cases[] = {
        {0.125, 88},             // 87.5 rounds up
        {0.0, 100},  {0.8, 20},  // 1 − 0.8 is just under 0.2, still 20
        {0.995, 1},  {0.996, 0}, {1.2, 0}, {-0.3, 100}, {inf, 0}, {nan, std::nullopt},
    };
    for (const auto& [fraction, expected] : cases) {
        SCOPED_TRACE(fraction);
        EXPECT_EQ(remainingPercent(fraction), expected);
    }
}

// Only the two largest units are written and the rest is cut, not rounded: 2 days 5 hours 59
// seconds reads "2d 5h", and 249.99 seconds reads "4m 9s". Under a minute a single unit is
// written. A value as large as 1e300 must still give a day count as text.
TEST(QuotaOutlook, CountdownWritesTheLargestTwoUnits) {
    const std::pair<double, std::string> cases[] = {
        {90, "Resets in 1m 30s"},
        {26 * 3600, "Resets in 1d 2h"},
        {2 * 86'400 + 5 * 3600 + 59, "Resets in 2d 5h"},
        {3 * 3600 + 59, "Resets in 3h 0m"},
        {4 * 60 + 9.99, "Resets in 4m 9s"},
        {59.9, "Resets in 59s"},
        {1, "Resets in 1s"},
        {86'400, "Resets in 1d 0h"},
        {3'600, "Resets in 1h 0m"},
        {60, "Resets in 1m 0s"},
        {1e300, "Resets in 11574074074d 1h"},
    };
    for (const auto& [seconds, expected] : cases) {
        SCOPED_TRACE(expected);
        // The countdown is measured from the explicit `now` argument, so `isResetting` stays false
        // for every case of one second or more.
        const Countdown c = resetCountdown(now.addingTimeInterval(seconds), now);
        EXPECT_EQ(c.text, expected);
        EXPECT_FALSE(c.isResetting);
    }
}

// Anything below one full second, including exactly zero and times far in the past, becomes the
// resetting text with the flag set.
TEST(QuotaOutlook, CountdownBelowOneSecondIsResetting) {
    for (double seconds : {0.999, 0.0, -5.0, -1e300}) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(resetCountdown(now.addingTimeInterval(seconds), now), (Countdown{"Resetting\u2026", true}));
    }
}

TEST(QuotaOutlook, ProjectionOnlyWhenThePaceRunsOutBeforeTheReset) {
    QuotaWindow w;
    w.usedFraction = 0.5;
    w.resetsAt = now.addingTimeInterval(6 * 3600);
    // Half the quota used at 0.1 per hour leaves 0.5 / 0.1 = 5 hours, which comes before the reset
    // at 6 hours, so a projection exists.
    const auto eta = projectedExhaustion(w, 0.1, now);
    ASSERT_TRUE(eta);
    EXPECT_DOUBLE_EQ(eta->timeIntervalSince(now), 5 * 3600);

    struct Case {
        const char* name;
        std::optional<double> fraction;
        std::optional<double> rate;
        std::optional<double> resetIn;
        bool unlimited;
    };
    // Each case keeps a far-off reset of 1e9 seconds unless it tests the reset itself, so only the
    // named condition stops the projection. A reset at exactly 5 hours also gives none, so the
    // run-out must come strictly before it. At 0.0005 per hour the 0.5 left lasts 1000 hours,
    // beyond the 30-day limit.
    const Case absent[] = {
        {"reset comes sooner", 0.5, 0.1, 4 * 3600, false}, {"reset at the very moment", 0.5, 0.1, 5 * 3600, false},
        {"no reset", 0.5, 0.1, std::nullopt, false},       {"rate too small", 0.5, 0.00005, 1e9, false},
        {"no rate", 0.5, std::nullopt, 1e9, false},        {"falling usage", 0.5, -0.1, 1e9, false},
        {"already used up", 1.0, 0.1, 1e9, false},         {"more than 30 days away", 0.5, 0.0005, 1e9, false},
        {"no fraction", std::nullopt, 0.1, 1e9, false},    {"unlimited", 0.5, 0.1, 1e9, true},
        {"fraction not a number", nan, 0.1, 1e9, false},
    };
    for (const Case& c : absent) {
        SCOPED_TRACE(c.name);
        QuotaWindow v;
        v.usedFraction = c.fraction;
        v.isUnlimited = c.unlimited;
        // Without a reset offset, `resetsAt` stays unset, which alone must prevent a projection.
        if (c.resetIn) v.resetsAt = now.addingTimeInterval(*c.resetIn);
        EXPECT_FALSE(projectedExhaustion(v, c.rate, now));
    }
}

TEST(QuotaOutlook, ProjectionTextIsRelativeToNow) {
    // The locale and zone are pinned so the relative words stay stable: 3 hours ahead reads in
    // hours, while 30 hours ahead falls on the next day and reads "tomorrow".
    DateTexts::setOverrides({"en_US", "UTC"});
    EXPECT_EQ(projectionText(now.addingTimeInterval(3 * 3600), now), "Runs out in 3 hours at this rate");
    EXPECT_EQ(projectionText(now.addingTimeInterval(30 * 3600), now), "Runs out tomorrow at this rate");
    // Resetting the overrides keeps the pinned locale from leaking into later tests.
    DateTexts::setOverrides({});
}

}  // namespace
}  // namespace tallyglass
