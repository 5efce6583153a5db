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
    refresh(60, 0.25);  // too close to the first point
    refresh(130, 0.3);  // spacing counts from the last point, not the last refresh
    refresh(70, 0.1);   // a clock set back never puts a point out of order

    EXPECT_EQ(history.samples(ProviderID::claude, "Weekly"),
              (std::vector<UsageSample>{{start, 0.2}, {start.addingTimeInterval(130), 0.3}}));
    // No fraction, or one that is no number, never starts a series: a NaN point would be
    // stored as null and make the whole saved history unreadable.
    EXPECT_EQ(history.series.size(), 1u);
    EXPECT_TRUE(history.samples(ProviderID::claude, "Session").empty());
    EXPECT_TRUE(history.samples(ProviderID::cursor, "Weekly").empty());
}

// One line of a tool's log dated 2999 must not stop the trail for good: such a point is
// refused, and one already stored (by an older build) is dropped at the next record.
TEST(UsageHistoryTest, PointsFromTheFutureAreRefusedAndDropped) {
    const Date now = start;
    struct Case {
        const char* name;
        double ahead;  // of the snapshot's fetch time over now
        bool recorded;
    };
    const Case cases[] = {
        {"on time", 0, true},
        {"within a minute", 60, true},
        {"just over a minute", 61, false},
        {"year 2999", 3e10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsageHistory history;
        history.record(snapshot(ProviderID::openai, now.addingTimeInterval(c.ahead), {window("Weekly limit", 0.3)}),
                       now);
        EXPECT_EQ(history.samples(ProviderID::openai, "Weekly limit").size(), c.recorded ? 1u : 0u);
    }

    // Stored by a build that took the line's date as it was; a clearing from a clock
    // far ahead would otherwise hide every point until then.
    UsageHistory stored;
    stored.series[UsageHistory::seriesKey(ProviderID::openai, "Weekly limit")] = {{now.addingTimeInterval(-600), 0.2},
                                                                                  {now.addingTimeInterval(3e10), 0.9}};
    stored.cleared["claude"] = now.addingTimeInterval(3e10);
    UsageHistory history = UsageHistory::fromJSON(stored.toJSON());
    history.record(snapshot(ProviderID::openai, now, {window("Weekly limit", 0.3)}), now);
    EXPECT_EQ(history.samples(ProviderID::openai, "Weekly limit"),
              (std::vector<UsageSample>{{now.addingTimeInterval(-600), 0.2}, {now, 0.3}}));
    EXPECT_EQ(history.cleared.at("claude"), now);

    // The same on a merge-and-prune, as a save does.
    UsageHistory merged;
    merged.merge(stored);
    merged.prune(now);
    EXPECT_EQ(merged.samples(ProviderID::openai, "Weekly limit").size(), 1u);
}

TEST(UsageHistoryTest, PrunesEverySeriesByAgeFromNowAndByLength) {
    const Date now = start;
    UsageHistory history;
    history.series["claude|Weekly"] = {
        {now.addingTimeInterval(-604'801), 0.1},  // one second too old
        {now.addingTimeInterval(-604'800), 0.2},  // exactly seven days: kept
    };
    history.series["claude|Gone"] = {{now.addingTimeInterval(-700'000), 0.9}};
    history.series["cursor|Full"] = evenlySpaced(now.addingTimeInterval(-240 * 200), 200, 240, 0.4);
    history.series["cursor|Close"] = {{now.addingTimeInterval(-1'000'000), 0.3}, {now.addingTimeInterval(-60), 0.3}};

    // Fetched long before `now`: measured from the fetch time, the old point would survive.
    history.record(snapshot(ProviderID::claude, now.addingTimeInterval(-3000), {window("Weekly", 0.5)}), now);
    history.record(snapshot(ProviderID::cursor, now, {window("Full", 0.6), window("Close", 0.4)}), now);

    EXPECT_EQ(history.series["claude|Weekly"], (std::vector<UsageSample>{{now.addingTimeInterval(-604'800), 0.2},
                                                                         {now.addingTimeInterval(-3000), 0.5}}));
    // A series whose window no longer shows up goes once its last point is too old.
    EXPECT_FALSE(history.series.contains("claude|Gone"));

    const auto& full = history.series["cursor|Full"];
    ASSERT_EQ(full.size(), 240u);
    EXPECT_EQ(full.front().date, now.addingTimeInterval(-240 * 200 + 200));
    EXPECT_EQ(full.back(), (UsageSample{now, 0.6}));

    // A refused point adds nothing, but the series is still pruned.
    EXPECT_EQ(history.series["cursor|Close"], (std::vector<UsageSample>{{now.addingTimeInterval(-60), 0.3}}));
}

// Labels that change on every refresh must not grow the stored entry without bound.
TEST(UsageHistoryTest, ChangingLabelsKeepOnlyTheMostRecentlySeenSeries) {
    UsageHistory history;
    const size_t refreshes = UsageHistory::maximumSeriesCount + 40;
    for (size_t i = 0; i < refreshes; ++i) {
        const Date at = start.addingTimeInterval(300.0 * double(i));
        history.record(
            snapshot(ProviderID::cursor, at, {window("Steady", 0.5), window("Run " + std::to_string(i), 0.1)}), at);
    }
    EXPECT_EQ(history.series.size(), UsageHistory::maximumSeriesCount);
    EXPECT_EQ(history.samples(ProviderID::cursor, "Steady").size(), refreshes);
    EXPECT_FALSE(history.samples(ProviderID::cursor, "Run " + std::to_string(refreshes - 1)).empty());
    EXPECT_TRUE(history.samples(ProviderID::cursor, "Run 0").empty());
}

TEST(UsageHistoryTest, MergeKeepsThePointsOfBothSides) {
    UsageHistory disk;
    disk.series["claude|Weekly"] = {{start, 0.1}, {start.addingTimeInterval(600), 0.2}};
    disk.series["cursor|Plan"] = {{start, 0.4}};
    UsageHistory mine;
    // Recorded by another process a few seconds after the disk's last point: both stay,
    // in date order, and a point both sides hold is kept once.
    mine.series["claude|Weekly"] = {
        {start, 0.1}, {start.addingTimeInterval(300), 0.15}, {start.addingTimeInterval(605), 0.21}};
    mine.series["openai|5h"] = {{start, 0.7}};

    disk.merge(mine);
    EXPECT_EQ(disk.series["claude|Weekly"], (std::vector<UsageSample>{{start, 0.1},
                                                                      {start.addingTimeInterval(300), 0.15},
                                                                      {start.addingTimeInterval(600), 0.2},
                                                                      {start.addingTimeInterval(605), 0.21}}));
    EXPECT_EQ(disk.series["cursor|Plan"].size(), 1u);
    EXPECT_EQ(disk.series["openai|5h"].size(), 1u);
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
    for (const char* key :
         {"claude|Weekly", "claude|Opus weekly", "cursor|claude usage", "openai|Weekly|claude", "copilot|Premium"}) {
        history.series[key] = {{start, 0.1}};
    }
    history.clear(ProviderID::claude, start);

    std::vector<std::string> left;
    for (const auto& entry : history.series) left.push_back(entry.first);
    EXPECT_EQ(left, (std::vector<std::string>{"copilot|Premium", "cursor|claude usage", "openai|Weekly|claude"}));
}

// A script's --refresh loads the history, the tray program disconnects Claude meanwhile,
// then the script saves by merging the stored copy with what it holds.
TEST(UsageHistoryTest, AClearingIsNotUndoneByAProcessThatLoadedBeforeIt) {
    UsageHistory script;
    script.series["claude|Weekly"] = evenlySpaced(start, 600, 3);
    script.series["cursor|Total"] = evenlySpaced(start, 600, 3);

    UsageHistory tray = script;
    const Date disconnectedAt = start.addingTimeInterval(1'500);
    tray.clear(ProviderID::claude, disconnectedAt);
    const json stored = tray.toJSON();
    EXPECT_EQ(stored["cleared"], json({{"claude", 760'001'500.0}}));

    // The script recorded one more point of each service, the Claude one fetched after
    // the disconnect (a new sign-in); only that one of Claude's is kept.
    script.series["claude|Weekly"].push_back({start.addingTimeInterval(1'800), 0.6});
    script.series["cursor|Total"].push_back({start.addingTimeInterval(1'800), 0.6});
    UsageHistory merged = UsageHistory::fromJSON(json::parse(stored.dump()));
    merged.merge(script);
    EXPECT_EQ(merged.samples(ProviderID::claude, "Weekly"),
              (std::vector<UsageSample>{{start.addingTimeInterval(1'800), 0.6}}));
    EXPECT_EQ(merged.samples(ProviderID::cursor, "Total").size(), 4u);

    // The same the other way round: the script's copy takes the tray's clearing in.
    UsageHistory scriptSide = script;
    scriptSide.merge(UsageHistory::fromJSON(stored));
    EXPECT_EQ(scriptSide, merged);

    // Once older than anything kept, a clearing is forgotten.
    merged.prune(disconnectedAt.addingTimeInterval(UsageHistory::maximumAge + 1));
    EXPECT_TRUE(merged.cleared.empty());
}

// Claude disconnected twice (say at 1000 s and 2000 s after the first point), by one
// process or by two, in either order: the later clearing holds, so the points between the
// two never come back from a copy loaded before both.
TEST(UsageHistoryTest, TheLaterOfTwoClearingsWins) {
    const Date first = start.addingTimeInterval(1'000);
    const Date second = start.addingTimeInterval(2'000);
    UsageHistory loadedBefore;
    loadedBefore.series["claude|Weekly"] = evenlySpaced(start, 600, 5);  // 0 ... 2400 s
    const auto clearedAt = [](std::initializer_list<Date> times) {
        UsageHistory history;
        for (const Date at : times) history.clear(ProviderID::claude, at);
        return history;
    };
    struct Row {
        const char* name;
        UsageHistory stored;
        UsageHistory other;
    };
    const Row rows[] = {
        {"one process, in order", clearedAt({first, second}), loadedBefore},
        {"one process, the later first", clearedAt({second, first}), loadedBefore},
        {"the stored copy cleared later", clearedAt({second}), clearedAt({first})},
        {"the merged copy cleared later", clearedAt({first}), clearedAt({second})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool storedFirst : {true, false}) {
            UsageHistory merged = storedFirst ? row.stored : row.other;
            merged.merge(storedFirst ? row.other : row.stored);
            merged.merge(loadedBefore);
            EXPECT_EQ(merged.cleared, (std::map<std::string, Date>{{"claude", second}})) << storedFirst;
            EXPECT_EQ(merged.samples(ProviderID::claude, "Weekly"),
                      (std::vector<UsageSample>{{start.addingTimeInterval(2'400), 0.5}}))
                << storedFirst;
        }
    }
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
        R"({"series": {"claude|Weekly": {"date": 1, "fraction": 0.5}}})",
        R"({"series": {}, "cleared": {"claude": "yesterday"}})",
        R"({"series": {}, "cleared": [760000000]})",
        R"({"series": {}, "cleared": {"someone-else": 760000000}})",
    };
    for (const char* text : stored) {
        EXPECT_EQ(UsageHistory::fromJSON(json::parse(text)), UsageHistory{}) << text;
    }
    // Keys beside the known ones do not matter.
    const auto tolerant = UsageHistory::fromJSON(
        json::parse(R"({"version": 2, "series": {"claude|Weekly": [{"date": 1, "fraction": 0.5, "x": 0}]}})"));
    EXPECT_EQ(tolerant.samples(ProviderID::claude, "Weekly"), (std::vector<UsageSample>{{Date{1}, 0.5}}));
}

TEST(UsageHistoryTest, AMalformedSampleIsDroppedAloneAndTheRestKept) {
    json stored = UsageHistory{}.toJSON();
    for (int i = 0; i < 50; ++i)
        stored["series"]["claude|Weekly"].push_back({{"date", 1000 * i}, {"fraction", 0.01 * i}});
    stored["series"]["cursor|Plan"] = json::array({{{"date", 5}, {"fraction", 0.5}}});
    const json damaged[] = {
        {{"date", 20'500}, {"fraction", nullptr}},
        {{"date", "yesterday"}, {"fraction", 0.3}},
        {{"fraction", 0.3}},
        json("not a point"),
        json::array({1, 2}),
    };
    for (const json& bad : damaged) {
        json withBad = stored;
        withBad["series"]["claude|Weekly"].push_back(bad);
        withBad["series"]["openai|5h"] = json::array({bad});
        const UsageHistory history = UsageHistory::fromJSON(withBad);
        EXPECT_EQ(history.samples(ProviderID::claude, "Weekly").size(), 50u) << bad;
        EXPECT_EQ(history.samples(ProviderID::cursor, "Plan").size(), 1u) << bad;
        EXPECT_FALSE(history.series.contains("openai|5h")) << bad;
    }
    // Points out of order (a hand edit) come back sorted.
    json shuffled = UsageHistory{}.toJSON();
    shuffled["series"]["claude|Weekly"] =
        json::parse(R"([{"date": 9, "fraction": 0.9}, {"date": 1, "fraction": 0.1}])");
    EXPECT_EQ(UsageHistory::fromJSON(shuffled).samples(ProviderID::claude, "Weekly"),
              (std::vector<UsageSample>{{Date{1}, 0.1}, {Date{9}, 0.9}}));
}

}  // namespace
}  // namespace tallyglass
