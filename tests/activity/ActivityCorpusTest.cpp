#include "ActivityTestKit.h"

#include "activity/ActivityReport.h"
#include "activity/ActivitySummary.h"
#include "activity/LogTime.h"
#include "support/FileText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace tallyglass {
namespace {

using test::ActivityCorpus;
using test::ZoneScope;

// The fixture corpus worked out by hand (tests/fixtures/activity/make-fixtures.py):
//
// Claude — msg_01 opus-4.5 on 03-14: its two lines hold output 3 and 250, and the resumed
// session copies it: counted once as in 10, write5m 1000, read 5000, out 250. msg_02
// (also copied): in 20, write 300 = 100 (5 m) + 200 (1 h), read 6000, out 40. msg_03
// sonnet on 03-15 with only the flat write 700: in 5, write5m 700, out 100. msg_04 haiku
// on 03-15 in the resumed session (/home/dev/other): in 50, out 60. msg_05 sonnet in a
// sub-agent's file: in 1000, out 500. The "<synthetic>" line and the tool result's usage
// are not calls.
//
// Codex — cccc (gpt-5-codex, then gpt-5-mini): a null count, a count, the same count
// again, a grown count: 2 calls, (in 800, cached 200, out 200, reasoning 100) and (700,
// 1300, 150, 50). Its .zst twin is passed over (the plain file wins), the .tmp too.
// dddd (gpt-5.1) has per-response records: its counts go, resp_1 (100, 0, 10, 0) and
// resp_2 once (200, 100, 30, 20). eeee, a fork of cccc, repeats cccc's lines (not
// counted again) and adds (1500, 500, 150, 50) on 03-15. ffff, archived and compressed,
// gpt-5 on 03-10: (2000, 8000, 600, 400).
TEST(ActivityCorpus, TotalsMatchTheHandCount) {
    ZoneScope utc("UTC");
    ActivityCorpus corpus;
    const auto outcome = corpus.scan();
    EXPECT_EQ(outcome.filesSeen, 7);  // 3 transcripts, 4 rollouts (one compressed), not the twin or the .tmp
    EXPECT_EQ(outcome.unreadable, 0u);

    ActivityIndex index(corpus.indexFile());
    const PriceTable prices = PriceTable::load(std::nullopt);

    const auto claude = ActivityReport::build(index, prices, 20260101, ActivityGrouping::day, ActivityTool::claude);
    EXPECT_EQ(claude.total.calls, 5);
    EXPECT_EQ(claude.total.tokens, (TokenCounts{1085, 1800, 200, 11000, 950, 0}));
    EXPECT_NEAR(claude.total.cost, 0.036765, 1e-9);
    EXPECT_TRUE(claude.total.costComplete);
    ASSERT_EQ(claude.rows.size(), 2u);
    EXPECT_EQ(claude.rows[0].label, "2026-03-14");
    EXPECT_EQ(claude.rows[0].tokens.total(), 10 + 1000 + 5000 + 250 + 20 + 300 + 6000 + 40 + 1500);
    EXPECT_EQ(claude.rows[1].label, "2026-03-15");
    EXPECT_EQ(claude.rows[1].tokens.total(), 5 + 700 + 100 + 50 + 60);

    const auto codex = ActivityReport::build(index, prices, 20260101, ActivityGrouping::model, ActivityTool::codex);
    EXPECT_EQ(codex.total.calls, 6);
    EXPECT_EQ(codex.total.tokens, (TokenCounts{5300, 0, 0, 10100, 1140, 620}));
    EXPECT_NEAR(codex.total.cost, 0.0230575, 1e-9);
    ASSERT_EQ(codex.rows.size(), 4u);
    EXPECT_EQ(codex.rows[0].label, "gpt-5");  // the largest first
    EXPECT_EQ(codex.rows[0].tokens.total(), 11000);

    const auto projects = ActivityReport::build(index, prices, 20260101, ActivityGrouping::project, std::nullopt);
    std::map<std::string, std::int64_t> byProject;
    for (const auto& row : projects.rows) byProject[row.label] = row.tokens.total();
    EXPECT_EQ(byProject["/home/dev/other"], 110);
    EXPECT_EQ(byProject["/home/dev/web"], 460);
    EXPECT_EQ(byProject["/home/dev/old"], 11000);

    const auto sessions = ActivityReport::build(index, prices, 20260101, ActivityGrouping::session, std::nullopt);
    std::map<std::string, std::int64_t> bySession;
    for (const auto& row : sessions.rows) bySession[row.label] = row.calls;
    EXPECT_EQ(bySession["11111111-aaaa"], 4);  // the copied calls stay with the session that made them
    EXPECT_EQ(bySession["22222222-bbbb"], 1);
    EXPECT_EQ(bySession["eeee"], 1);

    // The window figure: from 03-15 on.
    EXPECT_EQ(index.tokensSince(*parseLogTimestamp("2026-03-15T00:00:00Z"), ActivityTool::claude).total(), 915);
}

TEST(ActivityCorpus, NoPromptOrReplyTextReachesTheIndex) {
    ActivityCorpus corpus;
    corpus.scan();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string bytes = test::fileText(corpus.indexFile().string() + suffix);
        EXPECT_EQ(bytes.find("SECRET-"), std::string::npos) << suffix;
        EXPECT_EQ(bytes.find("msg_01"), std::string::npos) << "ids are kept only as a hash";
    }
    EXPECT_EQ(test::fileMode(corpus.indexFile()), 0600u);
}

TEST(ActivityCorpus, TheDaysFollowTheLocalZoneAndRegroupWhenItChanges) {
    ActivityCorpus corpus;
    {
        ZoneScope tokyo("Asia/Tokyo");
        corpus.scan();
        ActivityIndex index(corpus.indexFile());
        const auto report = ActivityReport::build(index, PriceTable::load(std::nullopt), 20260101,
                                                  ActivityGrouping::day, ActivityTool::claude);
        // msg_03 at 23:30 UTC on the 15th is the 16th's morning in Tokyo.
        ASSERT_EQ(report.rows.size(), 3u);
        EXPECT_EQ(report.rows[2].label, "2026-03-16");
        EXPECT_EQ(report.rows[2].tokens.total(), 805);
    }
    ZoneScope utc("UTC");
    ActivityIndex index(corpus.indexFile());
    const auto report = ActivityReport::build(index, PriceTable::load(std::nullopt), 20260101, ActivityGrouping::day,
                                              ActivityTool::claude);
    ASSERT_EQ(report.rows.size(), 2u);
    EXPECT_EQ(report.rows[1].tokens.total(), 915);
}

TEST(ActivityReportText, TableJsonAndCsvCarryTheSameRows) {
    ZoneScope utc("UTC");
    ActivityCorpus corpus;
    corpus.scan();
    ActivityIndex index(corpus.indexFile());
    const auto report =
        ActivityReport::build(index, PriceTable::load(std::nullopt), 20260301, ActivityGrouping::model, std::nullopt);
    const std::string table = activityTable(report);
    EXPECT_NE(table.find("claude-opus-4-5-20251101"), std::string::npos);
    EXPECT_NE(table.find("Costs are estimates at API list prices"), std::string::npos);
    EXPECT_NE(table.find("32,195"), std::string::npos) << table;  // 15,035 + 17,160

    const auto json = nlohmann::json::parse(activityJSON(report));
    EXPECT_EQ(json["rows"].size(), report.rows.size());
    EXPECT_EQ(json["total"]["total"], 32195);
    EXPECT_EQ(json["by"], "model");

    const std::string csv = activityCSV(report);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), static_cast<long>(report.rows.size()) + 1);
    EXPECT_EQ(csv.rfind("model,calls,input,", 0), 0u);
}

}  // namespace
}  // namespace tallyglass

namespace tallyglass {
namespace {

TEST(ActivitySummary, ThirtyDaysTheWeekTheTopsAndAWindowsStart) {
    ZoneScope utc("UTC");
    test::ActivityCorpus corpus;
    corpus.scan();
    ActivityIndex index(corpus.indexFile());
    const auto now = *parseLogTimestamp("2026-03-15T23:45:00Z");
    const auto s = ActivitySummary::build(index, PriceTable::load(std::nullopt), ActivityTool::claude, now);
    ASSERT_EQ(s.days.size(), 30u);
    EXPECT_EQ(s.days.front().day, 20260214);
    EXPECT_EQ(s.days.back().day, 20260315);
    EXPECT_EQ(s.today.tokens.total(), 915);
    EXPECT_EQ(s.week.tokens.total(), 15035);
    EXPECT_NEAR(s.week.cost, 0.036765, 1e-9);
    ASSERT_EQ(s.topProjects.size(), 2u);
    EXPECT_EQ(s.topProjects[0].name, "/home/dev/tally");
    EXPECT_EQ(s.topProjects[0].tokens, 15035 - 110);
    EXPECT_EQ(s.topModels[0].name, "claude-opus-4-5-20251101");
    EXPECT_FALSE(s.empty());
    // A 5-hour window that began at 20:00 has seen msg_03 (23:30) only.
    EXPECT_EQ(s.tokensSince(*parseLogTimestamp("2026-03-15T20:00:00Z")), 805);
    EXPECT_EQ(s.tokensSince(*parseLogTimestamp("2026-03-15T00:00:00Z")), 915);
    EXPECT_FALSE(s.tokensSince(*parseLogTimestamp("2026-03-01T00:00:00Z")));  // further back than the buckets

    const auto codexLater = ActivitySummary::build(index, PriceTable::load(std::nullopt), ActivityTool::codex,
                                                   *parseLogTimestamp("2026-06-01T00:00:00Z"));
    EXPECT_TRUE(codexLater.empty());
}

}  // namespace
}  // namespace tallyglass
