#include "model/UsageHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tallyglass {
namespace {

using nlohmann::json;

constexpr Date start{760'000'000};

QuotaWindow window(std::string label, std::optional<double> usedFraction) {
    QuotaWindow w;
    w.label = std::move(label);
    w.usedFraction = usedFraction;
    return w;
}

ProviderSnapshot snapshot(ProviderID provider, Date fetchedAt, std::vector<QuotaWindow> windows) {
    ProviderSnapshot s;
    s.provider = provider;
    s.fetchedAt = fetchedAt;
    s.windows = std::move(windows);
    return s;
}

std::vector<UsageSample> evenlySpaced(Date first, double spacing, size_t count, double fraction = 0.5) {
    std::vector<UsageSample> points;
    for (size_t i = 0; i < count; ++i) {
        points.push_back({first.addingTimeInterval(spacing * double(i)), fraction});
    }
    return points;
}

TEST(UsageHistoryTest, RecordsMeasuredWindowsAtLeastTwoMinutesApart) {
    UsageHistory history;
    const auto refresh = [&](double offset, double fraction) {
        const Date at = start.addingTimeInterval(offset);
        history.record(snapshot(ProviderID::claude, at,
                                {window("Weekly", fraction), window("Session", std::nullopt),
                                 window("Odd", std::numeric_limits<double>::quiet_NaN())}),
                       at);
    };
    refresh(0, 0.2);
    refresh(60, 0.25);   // too close to the first point
    refresh(130, 0.3);   // spacing counts from the last point, not the last refresh
    refresh(-500, 0.1);  // a clock set back never puts a point out of order

    EXPECT_EQ(history.samples(ProviderID::claude, "Weekly"),
              (std::vector<UsageSample>{{start, 0.2}, {start.addingTimeInterval(130), 0.3}}));
    // No fraction, or one that is no number, never starts a series: a NaN point would be
    // stored as null and make the whole saved history unreadable.
    EXPECT_EQ(history.series.size(), 1u);
    EXPECT_TRUE(history.samples(ProviderID::claude, "Session").empty());
    EXPECT_TRUE(history.samples(ProviderID::cursor, "Weekly").empty());
}

TEST(UsageHistoryTest, PrunesByAgeFromNowAndByLengthOnlyWhereAPointIsAdded) {
    const Date now = start;
    UsageHistory history;
    history.series["claude|Weekly"] = {
        {now.addingTimeInterval(-604'801), 0.1},  // one second too old
        {now.addingTimeInterval(-604'800), 0.2},  // exactly seven days: kept
    };
    history.series["claude|Gone"] = {{now.addingTimeInterval(-700'000), 0.9}};
    history.series["cursor|Full"] = evenlySpaced(now.addingTimeInterval(-240 * 200), 200, 240, 0.4);
    history.series["cursor|Close"] = {{now.addingTimeInterval(-1'000'000), 0.3},
                                      {now.addingTimeInterval(-60), 0.3}};

    // Fetched long before `now`: measured from the fetch time, the old point would survive.
    history.record(snapshot(ProviderID::claude, now.addingTimeInterval(-3000), {window("Weekly", 0.5)}), now);
    history.record(snapshot(ProviderID::cursor, now, {window("Full", 0.6), window("Close", 0.4)}), now);

    EXPECT_EQ(history.series["claude|Weekly"],
              (std::vector<UsageSample>{{now.addingTimeInterval(-604'800), 0.2},
                                        {now.addingTimeInterval(-3000), 0.5}}));
    // A series whose window no longer shows up keeps its old points.
    EXPECT_EQ(history.series["claude|Gone"].size(), 1u);

    const auto& full = history.series["cursor|Full"];
    ASSERT_EQ(full.size(), 240u);
    EXPECT_EQ(full.front().date, now.addingTimeInterval(-240 * 200 + 200));
    EXPECT_EQ(full.back(), (UsageSample{now, 0.6}));

    // A refused point leaves its series untouched, old points included.
    EXPECT_EQ(history.series["cursor|Close"].size(), 2u);
}

TEST(UsageHistoryTest, BurnRateNeedsThreePointsOverAQuarterHour) {
    const struct {
        const char* name;
        std::vector<UsageSample> points;
        std::optional<double> expected;
    } cases[] = {
        {"none", {}, std::nullopt},
        {"two points over an hour", {{start, 0.2}, {start.addingTimeInterval(3600), 0.3}}, std::nullopt},
        {"three over ten minutes", evenlySpaced(start, 300, 3), std::nullopt},
        {"three over one hour",
         {{start, 0.2}, {start.addingTimeInterval(1800), 0.9}, {start.addingTimeInterval(3600), 0.3}},
         0.1},
        {"exactly a quarter hour",
         {{start, 0.5}, {start.addingTimeInterval(450), 0.5}, {start.addingTimeInterval(900), 0.25}},
         -1.0},
        {"flat", evenlySpaced(start, 1200, 4, 0.7), 0.0},
    };
    for (const auto& c : cases) {
        UsageHistory history;
        history.series["openai|5h"] = c.points;
        const auto rate = history.burnRatePerHour(ProviderID::openai, "5h");
        ASSERT_EQ(rate.has_value(), c.expected.has_value()) << c.name;
        if (rate) {
            EXPECT_NEAR(*rate, *c.expected, 1e-12) << c.name;
        }
    }
}

TEST(UsageHistoryTest, ClearRemovesOnlyTheServicesOwnSeries) {
    UsageHistory history;
    for (const char* key : {"claude|Weekly", "claude|Opus weekly", "cursor|claude usage",
                            "openai|Weekly|claude", "copilot|Premium"}) {
        history.series[key] = {{start, 0.1}};
    }
    history.clear(ProviderID::claude);

    std::vector<std::string> left;
    for (const auto& entry : history.series) left.push_back(entry.first);
    EXPECT_EQ(left, (std::vector<std::string>{"copilot|Premium", "cursor|claude usage",
                                              "openai|Weekly|claude"}));
}

TEST(UsageHistoryTest, StoredFormRoundTrips) {
    UsageHistory history;
    history.series["claude|Weekly"] = {{Date{760'000'000.125}, 0.2}, {Date{760'000'300.5}, 1.0 / 3}};
    history.series["copilot|Premium requests"] = {{Date{-5}, 0}};

    const json stored = history.toJSON();
    EXPECT_EQ(stored, json::parse(R"({"series": {
        "claude|Weekly": [{"date": 760000000.125, "fraction": 0.2},
                          {"date": 760000300.5, "fraction": 0.3333333333333333}],
        "copilot|Premium requests": [{"date": -5.0, "fraction": 0.0}]}})"));
    // Through text as well, the way it is saved.
    EXPECT_EQ(UsageHistory::fromJSON(json::parse(stored.dump())), history);
    EXPECT_EQ(UsageHistory::fromJSON(UsageHistory{}.toJSON()), UsageHistory{});
}

TEST(UsageHistoryTest, IncompatibleStoredDataGivesAnEmptyHistory) {
    const char* stored[] = {
        "null",
        "[]",
        R"({})",
        R"({"series": []})",
        R"({"claude|Weekly": [{"date": 1, "fraction": 0.5}]})",
        R"({"series": {"claude|Weekly": [{"date": "2025-03-14T09:26:53Z", "fraction": 0.5}]}})",
        R"({"series": {"claude|Weekly": [{"date": 1}]}})",
        R"({"series": {"ok|A": [{"date": 1, "fraction": 0.5}], "bad|B": [{"date": 2, "fraction": null}]}})",
    };
    for (const char* text : stored) {
        EXPECT_EQ(UsageHistory::fromJSON(json::parse(text)), UsageHistory{}) << text;
    }
    // Keys beside the known ones do not matter.
    const auto tolerant = UsageHistory::fromJSON(
        json::parse(R"({"version": 2, "series": {"claude|Weekly": [{"date": 1, "fraction": 0.5, "x": 0}]}})"));
    EXPECT_EQ(tolerant.samples(ProviderID::claude, "Weekly"), (std::vector<UsageSample>{{Date{1}, 0.5}}));
}

}  // namespace
}  // namespace tallyglass
