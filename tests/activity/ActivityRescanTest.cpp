/*
 * Exercises rescans of a corpus already scanned once. Unchanged files read nothing, and appended
 * bytes are read from where the last complete line ended. Replaced, emptied or deleted files drop
 * their calls, copied calls survive in a remaining file, and damaged lines are skipped.
 * assistantLine builds one assistant record, append adds bytes to a log, and claudeTotal sums
 * Claude tokens over the whole index.
 */
#include "ActivityTestKit.h"

#include "activity/ActivityReport.h"
#include "support/FileText.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tallyglass {
namespace {

using test::ActivityCorpus;
using test::ZoneScope;

const char* const claudeFile = "claude/projects/-home-dev-tally/11111111-aaaa.jsonl";
const char* const resumedFile = "claude/projects/-home-dev-tally/22222222-bbbb.jsonl";

// One assistant record for session 11111111-aaaa at noon UTC of `day` with zero cache counts, so
// it adds exactly input plus output tokens.
std::string assistantLine(const std::string& id, int input, int output, const char* day = "2026-03-16") {
    return std::string(R"({"cwd":"/home/dev/tally","sessionId":"11111111-aaaa","message":{"id":")") + id +
           R"(","model":"claude-sonnet-4-5-20250929","content":[{"type":"text","text":"x"}],"usage":{"input_tokens":)" +
           std::to_string(input) + R"(,"output_tokens":)" + std::to_string(output) +
           R"(,"cache_creation_input_tokens":0,"cache_read_input_tokens":0}},"requestId":"r-)" + id +
           R"(","type":"assistant","uuid":"u","timestamp":")" + day + R"(T12:00:00.000Z"})";
}

// Binary append mode adds the bytes at the end unchanged; the stream flushes when it closes at
// scope end.
void append(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << bytes;
}

// Opens the index afresh to see what the last scan stored; starting from 2020-01-01 takes in every
// Claude call.
TokenCounts claudeTotal(ActivityCorpus& corpus) {
    ActivityIndex index(corpus.indexFile());
    return ActivityReport::build(index, PriceTable::load(std::nullopt), 20200101, ActivityGrouping::day,
                                 ActivityTool::claude)
        .total.tokens;
}

TEST(ActivityRescan, NothingChangedReadsNothing) {
    ActivityCorpus corpus;
    corpus.scan();
    const auto again = corpus.scan();
    // A second scan over unchanged files reads no file and no byte.
    EXPECT_EQ(again.filesRead, 0);
    EXPECT_EQ(again.bytesRead, 0);
    EXPECT_FALSE(again.changed());
}

TEST(ActivityRescan, AnAppendIsReadAloneAndAHalfLineWaits) {
    ZoneScope utc("UTC");
    ActivityCorpus corpus;
    corpus.scan();
    const auto before = claudeTotal(corpus).total();
    const std::string line = assistantLine("msg_new", 7, 3);

    // Half a line: nothing counted yet, nothing lost.
    append(corpus.logs() / claudeFile, line.substr(0, 40));
    // The file grew, so it is read, but its new bytes hold no complete line.
    auto outcome = corpus.scan();
    EXPECT_EQ(outcome.filesRead, 1);
    EXPECT_EQ(outcome.callsRead, 0u);
    EXPECT_EQ(claudeTotal(corpus).total(), before);

    append(corpus.logs() / claudeFile, line.substr(40) + "\n");
    outcome = corpus.scan();
    EXPECT_EQ(outcome.callsRead, 1u);
    // The whole line plus its newline: the earlier scan left the resume point at the half line's
    // start, not after its 40 bytes.
    EXPECT_EQ(outcome.bytesRead, static_cast<std::int64_t>(line.size()) + 1);  // from the half line's start
    // 7 input plus 3 output.
    EXPECT_EQ(claudeTotal(corpus).total(), before + 10);
}

TEST(ActivityRescan, AReplacedShrunkOrVanishedFileTakesItsCallsAlong) {
    ZoneScope utc("UTC");
    ActivityCorpus corpus;
    corpus.scan();
    const auto start = claudeTotal(corpus).total();

    // The sub-agent's file replaced by one of the same size with other content.
    const auto agent = corpus.logs() / "claude/projects/-home-dev-tally/11111111-aaaa/subagents/agent-a1.jsonl";
    const std::string old = test::fileText(agent);
    std::string other = assistantLine("msg_swap", 1, 1);
    // Padded with spaces to one byte short of the old size, the newline makes the file exactly the
    // old size, so the size alone shows no change.
    other.resize(old.size() - 1, ' ');
    std::filesystem::remove(agent);
    test::writeFile(agent, other + "\n");
    corpus.scan();
    // msg_05's 1000 + 500 go, and msg_swap's 1 + 1 come.
    EXPECT_EQ(claudeTotal(corpus).total(), start - 1500 + 2);

    // Shrunk: emptied.
    test::writeFile(agent, "");
    corpus.scan();
    EXPECT_EQ(claudeTotal(corpus).total(), start - 1500);

    // Vanished: msg_04 goes; msg_01 and msg_02, which it copied, stay with their own file.
    std::filesystem::remove(corpus.logs() / resumedFile);
    corpus.scan();
    // msg_04's 50 + 60 = 110.
    EXPECT_EQ(claudeTotal(corpus).total(), start - 1500 - 110);
}

TEST(ActivityRescan, ACopyTakesOverWhenTheFirstFileGoes) {
    ZoneScope utc("UTC");
    ActivityCorpus corpus;
    corpus.scan();
    const auto start = claudeTotal(corpus).total();
    // The original session goes (the tool clears files after 30 days); the resumed one
    // still holds msg_01 and msg_02.
    std::filesystem::remove(corpus.logs() / claudeFile);
    corpus.scan();
    EXPECT_EQ(claudeTotal(corpus).total(), start - (5 + 700 + 100));  // only msg_03 was its alone
}

TEST(ActivityRescan, AVanishedFolderLeavesNothingAndNoError) {
    ActivityCorpus corpus;
    corpus.scan();
    std::filesystem::remove_all(corpus.logs());
    const auto outcome = corpus.scan();
    EXPECT_EQ(outcome.filesSeen, 0);
    // The seven files the first scan knew.
    EXPECT_EQ(outcome.filesForgotten, 7);
    ActivityIndex index(corpus.indexFile());
    EXPECT_TRUE(index.days(0, std::nullopt).empty());
}

TEST(ActivityRescan, DamagedLinesArePassedOverAndTheRestCounts) {
    ZoneScope utc("UTC");
    ActivityCorpus corpus;
    corpus.scan();
    const auto start = claudeTotal(corpus).total();
    const std::string good = assistantLine("msg_ok", 1, 1);
    std::string wrongTypes = assistantLine("msg_types", 1, 1);
    // Swaps the 16 characters of "input_tokens":1 for a string value; the output count below is
    // swapped the same way over 17 characters.
    wrongTypes.replace(wrongTypes.find("\"input_tokens\":1"), 16, "\"input_tokens\":\"many\"");
    std::string negative = assistantLine("msg_negative", 1, 1);
    negative.replace(negative.find("\"output_tokens\":1"), 17, "\"output_tokens\":-50");
    const std::string cases[] = {
        good.substr(0, good.size() / 2),                  // truncated (then a newline)
        "{\"type\":\"assistant\",\"message\":\xff\xfe}",  // invalid UTF-8
        std::string("{\"type\":\"assistant\",\"x\":\"") + std::string(50u << 20, 'a') + "\"}",  // 50 MB
        R"({"type":"assistant","message":"not an object"})",
        R"({"type":"assistant","message":{"id":5,"model":[],"usage":null}})",
        "[1,2,3]",
        "",
        wrongTypes,  // counted, the bad count as 0
        negative,    // counted, never negative
        good,
    };
    std::string bytes;
    for (const auto& c : cases) bytes += c + "\n";
    append(corpus.logs() / claudeFile, bytes);
    const auto outcome = corpus.scan();
    EXPECT_EQ(outcome.longLines, 1u);
    // Only wrongTypes, negative and good count as calls; the other lines are passed over without
    // stopping the scan.
    EXPECT_EQ(outcome.callsRead, 3u);
    // good adds 2, wrongTypes 1 (its input as 0), negative 1 (its output not below 0).
    EXPECT_EQ(claudeTotal(corpus).total(), start + 1 + 1 + 2);
}

}  // namespace
}  // namespace tallyglass
