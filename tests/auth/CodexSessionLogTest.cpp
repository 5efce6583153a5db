#include "auth/ToolTestFiles.h"
#include "auth/tools/CodexSessionLog.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using namespace tooltest;

// Lines as the CLI writes them: one JSON object per line.
std::string tokenCount(const std::string& timestamp, const std::string& rateLimits) {
    return R"({"timestamp":")" + timestamp +
           R"(","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":5120,"cached_input_tokens":3072,"output_tokens":211,"reasoning_output_tokens":64,"total_tokens":5331},"model_context_window":272000},"rate_limits":)" +
           rateLimits + "}}\n";
}

const std::string current =
    R"({"limit_id":"codex","limit_name":null,"primary":{"used_percent":42.0,"window_minutes":300,"resets_at":1741955000},"secondary":{"used_percent":17.5,"window_minutes":10080,"resets_at":1742400000},"credits":{"has_credits":false,"unlimited":false,"balance":"0"},"plan_type":"plus","rate_limit_reached_type":null})";
// Older CLIs: no ids, resets counted from the line.
const std::string older =
    R"({"primary":{"used_percent":12.0,"window_minutes":299,"resets_in_seconds":9000},"secondary":null})";

std::string otherLines() {
    return R"({"timestamp":"2025-03-14T08:00:00.000Z","type":"session_meta","payload":{"id":"0195","cwd":"/home/dev/project","cli_version":"0.98.0"}})"
           "\n"
           R"({"timestamp":"2025-03-14T08:00:01.000Z","type":"response_item","payload":{"type":"message","role":"user","content":[{"type":"input_text","text":"mention rate_limits and token_count in a message"}]}})"
           "\n";
}

TEST(CodexSessionLogTest, TheNewestRateLimitsInALogWin) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> timestamp;  // of the line expected to win
    };
    const Case cases[] = {
        {"current format", otherLines() + tokenCount("2025-03-14T09:00:00.100Z", current), "2025-03-14T09:00:00.100Z"},
        {"later line wins",
         tokenCount("2025-03-14T08:00:00.000Z", older) + tokenCount("2025-03-14T09:00:00.000Z", current),
         "2025-03-14T09:00:00.000Z"},
        {"null after a good one",
         tokenCount("2025-03-14T08:30:00.000Z", current) + tokenCount("2025-03-14T08:31:00.000Z", "null"),
         "2025-03-14T08:30:00.000Z"},
        {"only nulls", tokenCount("2025-03-14T08:31:00.000Z", "null"), std::nullopt},
        {"no windows", tokenCount("2025-03-14T08:31:00.000Z", R"({"primary":null,"secondary":null})"), std::nullopt},
        {"wrong types", tokenCount("2025-03-14T08:31:00.000Z", R"({"primary":"42%"})"), std::nullopt},
        {"a cut last line",
         tokenCount("2025-03-14T08:30:00.000Z", older) + tokenCount("2025-03-14T09:30:00.000Z", current).substr(0, 150),
         "2025-03-14T08:30:00.000Z"},
        {"not JSON", "rate_limits token_count\n\x01\x02garbage", std::nullopt},
        {"messages only", otherLines(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto limits = CodexSessionLog::newestInText(c.text);
        ASSERT_EQ(limits.has_value(), c.timestamp.has_value());
        if (limits) {
            ASSERT_EQ(limits->families.size(), 1u);
            EXPECT_EQ(limits->families[0].timestamp, *c.timestamp);
        }
    }
}

TEST(CodexSessionLogTest, KeepsEveryFigureOfBothFormats) {
    const auto now = CodexSessionLog::newestInText(tokenCount("2025-03-14T09:00:00.100Z", current));
    ASSERT_TRUE(now);
    EXPECT_EQ(
        *now,
        (CodexRateLimits{
            .families = {CodexRateLimits::Family{
                .limitID = "codex",
                .primary = CodexRateLimits::Window{.usedPercent = 42.0, .windowMinutes = 300, .resetsAt = 1741955000},
                .secondary =
                    CodexRateLimits::Window{.usedPercent = 17.5, .windowMinutes = 10080, .resetsAt = 1742400000},
                .credits = CodexRateLimits::Credits{.hasCredits = false, .unlimited = false, .balance = "0"},
                .planType = "plus",
                .timestamp = "2025-03-14T09:00:00.100Z"}}}));
    const auto old = CodexSessionLog::newestInText(tokenCount("2025-03-14T08:00:00Z", older));
    ASSERT_TRUE(old && old->plan() && old->plan()->primary);
    EXPECT_EQ(old->plan()->primary->resetsInSeconds, 9000);
    EXPECT_FALSE(old->plan()->primary->resetsAt);
    EXPECT_FALSE(old->plan()->secondary);
}

std::string family(const std::string& id, const std::string& name, double used, const std::string& extra = "") {
    return R"({"limit_id":")" + id + R"(","limit_name":)" + name + R"(,"primary":{"used_percent":)" +
           std::to_string(used) + R"(,"window_minutes":300,"resets_at":1741955000},"secondary":null)" + extra + "}";
}

// The CLI writes one line per limit family, each replacing the last of its own family:
// the newest line of each family holds, whichever family spoke last.
TEST(CodexSessionLogTest, KeepsTheNewestLinePerFamily) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::string, double>> expected;  // family, primary used
    };
    const std::string plan = "codex";
    const std::string mini = "codex_bengalfox";
    const Case cases[] = {
        {"a model's line last",
         tokenCount("2025-03-14T09:00:00Z", family(plan, "null", 41)) +
             tokenCount("2025-03-14T09:00:01Z", family(mini, R"("GPT-5.1-Codex-Mini")", 2)),
         {{plan, 41}, {mini, 2}}},
        {"newer of each family",
         tokenCount("2025-03-14T09:00:00Z", family(plan, "null", 41)) +
             tokenCount("2025-03-14T09:00:01Z", family(mini, "null", 2)) +
             tokenCount("2025-03-14T09:01:00Z", family(plan, "null", 42)) +
             tokenCount("2025-03-14T09:01:01Z", family(mini, "null", 3)),
         {{plan, 42}, {mini, 3}}},
        {"the plan's family first whatever the order",
         tokenCount("2025-03-14T09:00:00Z", family("zeta", "null", 5)) +
             tokenCount("2025-03-14T09:00:01Z", family("alpha", "null", 6)) +
             tokenCount("2025-03-14T09:00:02Z", family(plan, "null", 7)),
         {{plan, 7}, {"alpha", 6}, {"zeta", 5}}},
        {"a line without an id is the plan's (older CLIs)",
         tokenCount("2025-03-14T09:00:00Z", family(plan, "null", 41)) + tokenCount("2025-03-14T09:00:01Z", older),
         {{plan, 12}}},
        {"a null line of a family leaves its last figures",
         tokenCount("2025-03-14T09:00:00Z", family(mini, "null", 2)) + tokenCount("2025-03-14T09:00:01Z", "null"),
         {{mini, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto limits = CodexSessionLog::newestInText(c.text);
        ASSERT_TRUE(limits);
        std::vector<std::pair<std::string, double>> found;
        for (const auto& f : limits->families)
            found.emplace_back(f.limitID.value_or("codex"), f.primary->usedPercent.value_or(-1));
        EXPECT_EQ(found, c.expected);
    }

    // A real session whose last line is the model's family: the plan's windows stay.
    const auto fixture =
        CodexSessionLog::newestInText(fileText(fs::path(TALLYGLASS_FIXTURES) / "openai/rollout_families.jsonl"));
    ASSERT_TRUE(fixture && fixture->plan());
    ASSERT_EQ(fixture->families.size(), 2u);
    EXPECT_EQ(fixture->plan()->primary->usedPercent, 42.0);
    EXPECT_EQ(fixture->plan()->timestamp, "2025-03-14T09:02:10.200Z");
    EXPECT_EQ(fixture->plan()->credits->balance, "125.50");
    EXPECT_EQ(fixture->families[1].limitName, "GPT-5.1-Codex-Mini");
    EXPECT_EQ(fixture->families[1].primary->usedPercent, 3.0);
}

// A business workspace member's cap rides along in the log too.
TEST(CodexSessionLogTest, ReadsTheMembersSpendCap) {
    const auto limits = CodexSessionLog::newestInText(tokenCount(
        "2025-03-14T09:00:00Z",
        family(
            "codex", "null", 10,
            R"(,"individual_limit":{"limit":"500","used":"125.5"},"rate_limit_reached_type":"rate_limit_reached")")));
    ASSERT_TRUE(limits && limits->plan());
    EXPECT_EQ(limits->plan()->individualLimit, (CodexRateLimits::SpendCap{.limit = 500, .used = 125.5}));
    EXPECT_EQ(limits->plan()->rateLimitReachedType, "rate_limit_reached");
}

class CodexSessionFilesTest : public ::testing::Test {
protected:
    fs::path sessions() const { return home / ".codex/sessions"; }
    fs::path log(const std::string& day, const std::string& time) const {
        return sessions() / day /
               ("rollout-" + day.substr(0, 4) + "-" + day.substr(5, 2) + "-" + day.substr(8, 2) + "T" + time +
                "-0195a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b.jsonl");
    }

    TemporaryFolder home;
};

TEST_F(CodexSessionFilesTest, WalksOnlyTheNewestDaysAndFallsBackToAnOlderFile) {
    // Newest first: today's session has no figures yet, the one before has.
    writeFile(log("2025/03/14", "09-00-00"), otherLines() + tokenCount("2025-03-14T09:00:05.000Z", "null"));
    writeFile(log("2025/03/13", "18-00-00"), tokenCount("2025-03-13T18:10:00.000Z", current));
    writeFile(log("2025/03/13", "07-00-00"), tokenCount("2025-03-13T07:10:00.000Z", older));
    writeFile(log("2024/12/31", "23-00-00"), tokenCount("2024-12-31T23:10:00.000Z", older));
    writeFile(sessions() / "2025/03/14/notes.txt", "not a log");

    const auto walk = CodexSessionLog::walk(sessions(), testNow);
    ASSERT_TRUE(walk);
    ASSERT_EQ(walk->files.size(), 3u);
    EXPECT_EQ(walk->files[0], log("2025/03/14", "09-00-00"));
    EXPECT_EQ(walk->files[1], log("2025/03/13", "18-00-00"));
    // Three files were found before the older year was ever listed.
    for (const auto& [folder, stamp] : walk->folders) {
        EXPECT_EQ(folder.string().find("2024"), std::string::npos) << folder;
        EXPECT_TRUE(stamp) << folder;
    }

    const auto reading = CodexSessionLog::read(*walk, sessions(), home.path());
    ASSERT_TRUE(reading.limits && reading.limits->plan());
    EXPECT_EQ(reading.limits->plan()->timestamp, "2025-03-13T18:10:00.000Z");
    EXPECT_TRUE(reading.source.usable());
    EXPECT_EQ(reading.source.kind, SignInSourceKind::codexLog);
    EXPECT_EQ(reading.source.place,
              "~/.codex/sessions/2025/03/13/rollout-2025-03-13T18-00-00-0195a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b.jsonl");
    EXPECT_EQ(reading.source.plan, "plus");
}

// The newest session may have heard only of a model's limit: the plan's own windows come
// from the newest older session that has them, and the model's figures stay the newest.
TEST_F(CodexSessionFilesTest, ThePlansFamilyIsLookedForInOlderSessions) {
    writeFile(log("2025/03/14", "09-00-00"),
              tokenCount("2025-03-14T09:00:05Z", family("codex_bengalfox", R"("GPT-5.1-Codex-Mini")", 3)));
    writeFile(log("2025/03/13", "18-00-00"),
              tokenCount("2025-03-13T18:10:00Z", family("codex", "null", 42)) +
                  tokenCount("2025-03-13T18:10:01Z", family("codex_bengalfox", R"("GPT-5.1-Codex-Mini")", 1)));

    const auto reading = CodexSessionLog::read(*CodexSessionLog::walk(sessions(), testNow), sessions(), home.path());
    ASSERT_TRUE(reading.limits && reading.limits->plan());
    EXPECT_EQ(reading.limits->plan()->primary->usedPercent, 42.0);
    ASSERT_EQ(reading.limits->families.size(), 2u);
    EXPECT_EQ(reading.limits->families[1].primary->usedPercent, 3.0);
    // The place is the file the newest figures came from.
    EXPECT_NE(reading.source.place.find("2025-03-14T09-00-00"), std::string::npos);
}

// A folder dated ahead (a clock wrong once) must not outrank today's log; it is still
// read when nothing else holds figures.
TEST_F(CodexSessionFilesTest, FoldersDatedAheadComeLast) {
    struct Case {
        const char* name;
        std::vector<std::string> days;  // each with one log, in writing order
        std::string expectedFirst;
    };
    const Case cases[] = {
        {"a future year", {"2999/01/01", "2025/03/14"}, "2025/03/14"},
        {"a future month", {"2025/12/01", "2025/03/13"}, "2025/03/13"},
        {"tomorrow may be today somewhere", {"2025/03/15", "2025/03/14"}, "2025/03/15"},
        {"the day after is not", {"2025/03/16", "2025/03/14"}, "2025/03/14"},
        {"only the future", {"2999/01/01"}, "2999/01/01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(sessions());
        for (const std::string& day : c.days)
            writeFile(log(day, "09-00-00"), tokenCount("2025-03-14T09:00:00Z", current));
        const auto walk = CodexSessionLog::walk(sessions(), testNow);
        ASSERT_TRUE(walk);
        ASSERT_EQ(walk->files.size(), c.days.size());
        EXPECT_EQ(walk->files[0], log(c.expectedFirst, "09-00-00"));
    }
}

// Folders that do not count (empty years and months, foreign names) still cost a look
// each: the walk stops after a bounded number of entries, whatever the tree holds.
TEST_F(CodexSessionFilesTest, AWalkIsBoundedByFoldersLookedAt) {
    // Years of empty month folders, all newer than the one real log: none of them counts,
    // each costs a listing.
    for (int year = 2100; year < 2200; ++year) fs::create_directories(sessions() / std::to_string(year) / "01");
    writeFile(log("2025/03/14", "09-00-00"), tokenCount("2025-03-14T09:00:00Z", current));

    const auto walk =
        withinDeadline([&] { return CodexSessionLog::walk(sessions(), Date::fromTimeIntervalSince1970(1e10)); });
    ASSERT_TRUE(walk);
    EXPECT_LE(walk->folders.size(), CodexSessionLog::folderLimit);
    EXPECT_TRUE(walk->files.empty());
}

TEST_F(CodexSessionFilesTest, ReadsOnlyTheTailOfALargeLog) {
    // A long session: megabytes of output before the last figures.
    std::string text = tokenCount("2025-03-14T08:00:00.000Z", older);
    const std::string filler =
        R"({"timestamp":"2025-03-14T08:00:02.000Z","type":"response_item","payload":{"type":"function_call_output","output":")" +
        std::string(4000, 'x') + "\"}}\n";
    while (text.size() < 4u << 20) text += filler;
    text += tokenCount("2025-03-14T09:00:00.000Z", current);
    writeFile(log("2025/03/14", "08-00-00"), text);

    const auto reading = CodexSessionLog::read(*CodexSessionLog::walk(sessions(), testNow), sessions(), home.path());
    ASSERT_TRUE(reading.limits && reading.limits->plan());
    EXPECT_EQ(reading.limits->plan()->timestamp, "2025-03-14T09:00:00.000Z");
}

TEST_F(CodexSessionFilesTest, NoFiguresAndOddFilesAreReportedNotFatal) {
    EXPECT_FALSE(CodexSessionLog::walk(sessions(), testNow));
    makeFIFO(log("2025/03/14", "09-00-00"));
    fs::create_directory_symlink("../../..", sessions() / "2025/03/14/rollout-loop.jsonl");
    writeFile(log("2025/03/14", "08-00-00"),
              "\x7f"
              "ELF binary junk\n");

    const auto reading = withinDeadline(
        [&] { return CodexSessionLog::read(*CodexSessionLog::walk(sessions(), testNow), sessions(), home.path()); });
    EXPECT_FALSE(reading.limits);
    EXPECT_EQ(reading.source.unusableReason, "The Codex CLI's recent sessions hold no rate limits yet.");
    EXPECT_EQ(reading.source.place, "~/.codex/sessions");
}

}  // namespace
}  // namespace tallyglass
