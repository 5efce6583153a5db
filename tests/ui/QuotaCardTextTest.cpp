/*
 * Tests the pure text and number helpers that the quota card uses: which layout a window gets, the
 * wording of the amount left, whether a usage history shows a trend, the vertical domain of the
 * sparkline and the gauge fill. Each test builds QuotaWindow values or sample lists by hand, with
 * no widgets, and checks the results against a table of cases. NaN and infinity are passed in to
 * pin down how non-finite input is handled.
 */
#include "ui/quota/QuotaCardText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

using namespace QuotaCardText;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const Date now = Date::fromTimeIntervalSince1970(1'741'944'413);  // 2025-03-14 09:26:53 UTC

// Makes one sample per fraction, spaced 600 seconds apart and starting at now. The counter named
// minute counts samples, so {0.1, 0.2} gives samples at now and at now + 600 s.
std::vector<UsageSample> samples(std::initializer_list<double> fractions) {
    std::vector<UsageSample> list;
    double minute = 0;
    for (double f : fractions) list.push_back({now.addingTimeInterval(minute++ * 600), f});
    return list;
}

// The order of the checks shows that isUnlimited outranks the unit. A usd window that becomes
// unlimited turns unlimited, and it stays unlimited after its unit changes back. A default window
// gets the gauge.
TEST(QuotaCardText, LayoutFollowsUnlimitedThenUnit) {
    QuotaWindow w;
    EXPECT_EQ(layout(w), QuotaCardLayout::gauge);
    w.unit = QuotaUnit::usd;
    EXPECT_EQ(layout(w), QuotaCardLayout::spend);
    w.isUnlimited = true;
    EXPECT_EQ(layout(w), QuotaCardLayout::unlimited);
    w.unit = QuotaUnit::percent;
    EXPECT_EQ(layout(w), QuotaCardLayout::unlimited);
}

TEST(QuotaCardText, AmountLeftUsesTheUnitWordAndSingleSpaces) {
    struct Case {
        QuotaUnit unit;
        std::optional<double> used, limit;
        bool unlimited;
        std::optional<std::string> expected;
    };
    // Worked cases: 300 − 120 = 180; 2,000,000 − 800,000 = 1,200,000, shown as 1.2M; 10 − 12.5 is
    // negative and stops at 0; 20 − 4.1 = 15.90, with two decimals. No text is expected for
    // percent, for a missing used or limit, for unlimited windows or for infinite amounts.
    const Case cases[] = {
        {QuotaUnit::requests, 120, 300, false, "180 requests left"},
        {QuotaUnit::tokens, 800'000, 2'000'000, false, "1.2M tokens left"},
        {QuotaUnit::credits, 12.5, 10, false, "0 credits left"},  // overdrawn stops at 0
        {QuotaUnit::usd, 4.1, 20, false, "$15.90 left"},          // no word, one space
        {QuotaUnit::percent, 30, 100, false, std::nullopt},
        {QuotaUnit::requests, 120, std::nullopt, false, std::nullopt},
        {QuotaUnit::requests, std::nullopt, 300, false, std::nullopt},
        {QuotaUnit::requests, 120, 300, true, std::nullopt},
        {QuotaUnit::requests, inf, inf, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.value_or("(none)"));
        QuotaWindow w;
        w.unit = c.unit;
        w.used = c.used;
        w.limit = c.limit;
        w.isUnlimited = c.unlimited;
        EXPECT_EQ(amountLeft(w), c.expected);
    }
}

// The cases set the bar. Two samples never count, however far apart. A spread of 0.01 (0.30 to
// 0.31) fails, while a spread of 0.02 (0.25 to 0.27) passes. Three samples of which two are NaN
// show no trend.
TEST(QuotaCardText, TrendNeedsThreeSamplesSpanningTwoPercent) {
    EXPECT_FALSE(hasVisibleTrend({}));
    EXPECT_FALSE(hasVisibleTrend(samples({0.1, 0.5})));
    EXPECT_FALSE(hasVisibleTrend(samples({0.30, 0.31, 0.305})));
    EXPECT_TRUE(hasVisibleTrend(samples({0.25, 0.27, 0.26})));
    EXPECT_TRUE(hasVisibleTrend(samples({0.1, 0.2, 0.4})));
    EXPECT_FALSE(hasVisibleTrend(samples({nan, 0.1, nan})));
}

TEST(QuotaCardText, SparklineDomainIsABandAroundTheMiddleInsideZeroToOne) {
    struct Case {
        const char* name;
        std::vector<UsageSample> samples;
        double lower, upper;
    };
    // The expected ends fit a band around the middle of the finite samples. For 0.49 to 0.51 the
    // middle is 0.5, with 0.081 on each side. For 0.3 to 0.7 the half-spread is 0.2, and 0.2 ×
    // 1.35 = 0.27, giving 0.23 to 0.77. For 0.05 to 0.1 the middle is 0.075: the lower end,
    // −0.006, is raised to 0 and the upper end stays at 0.156. Samples all at 2.0 keep their band
    // above one.
    const Case cases[] = {
        {"no samples", {}, 0, 1},
        {"flat-ish band", samples({0.49, 0.51, 0.5}), 0.419, 0.581},
        {"raised to zero", samples({0.05, 0.1, 0.07}), 0, 0.156},
        {"lowered to one", samples({0.95, 0.99}), 0.889, 1},
        {"wide spread scales by 1.35", samples({0.3, 0.7}), 0.23, 0.77},
        {"everything well above one", samples({2.0, 2.0}), 1.919, 2.081},
        {"non-finite left out", samples({nan, 0.5, inf}), 0.419, 0.581},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SparklineDomain d = sparklineDomain(c.samples);
        EXPECT_NEAR(d.lower, c.lower, 1e-12);
        EXPECT_NEAR(d.upper, c.upper, 1e-12);
        EXPECT_LT(d.lower, d.upper);
    }
}

// The fill is clamped into 0 to 1. NaN and +inf fill the whole bar, and −inf leaves it empty.
TEST(QuotaCardText, GaugeFillClampsToTheBar) {
    const std::pair<double, double> cases[] = {
        {0.125, 0.125}, {0, 0}, {1, 1}, {1.2, 1}, {-0.1, 0}, {nan, 1}, {inf, 1}, {-inf, 0},
    };
    for (const auto& [fraction, expected] : cases) {
        SCOPED_TRACE(fraction);
        EXPECT_EQ(gaugeFill(fraction), expected);
    }
}

}  // namespace
}  // namespace tallyglass
