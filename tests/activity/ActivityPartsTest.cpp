/*
 * Covers the pieces the activity scan is built from: timestamp parsing and local-day arithmetic
 * across zones, price lookup with a user's price file, and line reading from plain and zstd logs.
 * compress builds a zstd file's bytes. linesOf collects what a LineStream delivers from a file
 * descriptor.
 */
#include "ActivityTestKit.h"

#include "activity/ActivityReport.h"
#include "activity/LineStream.h"
#include "activity/LogTime.h"
#include "activity/PriceTable.h"
#include "support/FileText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

namespace tallyglass {
namespace {

using test::ZoneScope;

TEST(LogTime, TimestampsAndLocalDaysAcrossZonesAndSummerTime) {
    // One instant written three ways: fractional seconds dropped, an offset of +01:00 subtracted,
    // and no suffix read as UTC whatever the process zone.
    EXPECT_EQ(parseLogTimestamp("2026-03-14T09:26:53.120Z"), 1773480413);
    EXPECT_EQ(parseLogTimestamp("2026-03-14T10:26:53+01:00"), 1773480413);
    EXPECT_EQ(parseLogTimestamp("2026-03-14T09:26:53"), 1773480413);
    for (const char* bad : {"", "2026-03-14", "2026-13-14T09:26:53Z", "2026-03-14T09:26:53 CET", "yesterday"})
        EXPECT_FALSE(parseLogTimestamp(bad)) << bad;

    struct Case {
        const char* zone;
        const char* time;
        int day;
    };
    const Case cases[] = {
        {"UTC", "2026-03-14T23:59:59Z", 20260314},
        {"America/Los_Angeles", "2026-03-15T06:59:59Z", 20260314},  // 23:59:59 PDT
        {"America/Los_Angeles", "2026-03-08T07:59:59Z", 20260307},  // just before the spring change, 23:59 PST
        {"America/Los_Angeles", "2026-03-08T08:00:00Z", 20260308},
        {"Europe/Berlin", "2026-10-24T22:00:00Z", 20261025},  // midnight CEST, the night the clocks go back
        {"Europe/Berlin", "2026-10-25T22:59:59Z", 20261025},  // 23:59:59 CET
        {"Pacific/Kiritimati", "2026-03-14T10:00:00Z", 20260315},
    };
    // Besides the day of the instant, checks that localDayStart maps back to its day and that one
    // second earlier is the day before, including on the 23- and 25-hour days around clock
    // changes.
    for (const auto& c : cases) {
        ZoneScope zone(c.zone);
        EXPECT_EQ(localDay(*parseLogTimestamp(c.time)), c.day) << c.zone << " " << c.time;
        EXPECT_EQ(localDay(localDayStart(c.day)), c.day) << c.zone;
        EXPECT_EQ(localDay(localDayStart(c.day) - 1), addDays(c.day, -1)) << c.zone;
    }
    EXPECT_EQ(addDays(20260301, -1), 20260228);
    EXPECT_EQ(addDays(20241231, 1), 20250101);
    // N days includes today: 14 March back 6 days is 8 March, and 1d is today alone.
    EXPECT_EQ(parseActivitySince("7d", 20260314), 20260308);
    EXPECT_EQ(parseActivitySince("1d", 20260314), 20260314);
    EXPECT_EQ(parseActivitySince("2026-01-02", 20260314), 20260102);
    for (const char* bad : {"0d", "d", "7", "7w", "2026-1-2"}) EXPECT_FALSE(parseActivitySince(bad, 20260314)) << bad;
}

TEST(PriceTable, LongestNameThenTheEntryInForceAndTheUsersOwn) {
    const PriceTable shipped = PriceTable::load(std::nullopt);
    ASSERT_TRUE(shipped.problem().empty());
    struct Case {
        const char* model;
        std::optional<double> output;
    };
    const Case cases[] = {
        {"claude-opus-4-5-20251101", 25},
        {"claude-opus-4-1-20250805", 75},
        {"claude-opus-4-20250514", 75},
        {"claude-sonnet-4-5-20250929", 15},
        {"claude-haiku-4-5-20251001", 5},
        {"gpt-5-codex", 10},
        {"gpt-5-mini", 2},
        {"gpt-5.1-codex-max", 10},
        {"codex-mini-latest", 6},
        {"gpt-5.2", std::nullopt},  // not "gpt-5" going on with '-': unknown
        {"claude-3-7-sonnet-20250219", std::nullopt},
        {"unknown", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto* price = shipped.find(c.model, 20260314);
        ASSERT_EQ(price != nullptr, c.output.has_value()) << c.model;
        if (price) {
            EXPECT_EQ(price->output, *c.output) << c.model;
        }
    }
    EXPECT_FALSE(shipped.cost("mystery-model", 20260314, TokenCounts{1, 0, 0, 0, 1, 0}));

    test::TemporaryFolder folder;
    const auto file = folder / "prices.json";
    // The user's file overrides claude-opus-4-5 from 1 March and adds a model of its own.
    test::writeFile(file, R"({"prices":[
        {"models":["claude-opus-4-5"],"from":"2026-03-01","input":4,"output":20},
        {"models":["my-local-model"],"from":"2020-01-01","input":1,"output":1}]})");
    const PriceTable mine = PriceTable::load(file);
    EXPECT_TRUE(mine.problem().empty()) << mine.problem();
    // From its from date the user's entry wins; on 14 February, before that date, the shipped
    // entry still applies.
    EXPECT_EQ(mine.find("claude-opus-4-5-20251101", 20260314)->output, 20);  // the user's, in force
    EXPECT_EQ(mine.find("claude-opus-4-5-20251101", 20260214)->output, 25);  // before it: the shipped one
    // 1,000,000 input tokens at 1 plus 1,000,000 output tokens at 1 cost 2.0, so prices are per
    // million tokens.
    EXPECT_NEAR(*mine.cost("my-local-model", 20260314, TokenCounts{1'000'000, 0, 0, 0, 1'000'000, 0}), 2.0, 1e-12);

    // Unparsable JSON, prices not given as a list, an entry without a from date, and a negative
    // price each set problem() and leave the shipped prices in force.
    for (const char* broken : {"{", R"({"prices":{}})", R"({"prices":[{"models":["x"],"input":1}]})",
                               R"({"prices":[{"models":["x"],"from":"2026-01-01","input":-1}]})"}) {
        test::writeFile(file, broken);
        const PriceTable fallback = PriceTable::load(file);
        EXPECT_FALSE(fallback.problem().empty()) << broken;
        EXPECT_EQ(fallback.find("claude-opus-4-5", 20260314)->output, 25) << broken;
    }
}

// Sizes the buffer to zstd's worst case, compresses at level 3, then shrinks the buffer to the
// bytes written.
std::string compress(const std::string& bytes) {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3));
    return out;
}

// Reads through a raw descriptor, plain from `offset` or zstd from the start, keeps each line the
// stream hands to the sink and stores the outcome in *result.
std::vector<std::string> linesOf(const std::filesystem::path& file, bool zstd, std::int64_t offset,
                                 LineStream::Result* result, std::size_t maxLine = LineStream::defaultMaxLine) {
    std::vector<std::string> lines;
    const int fd = ::open(file.c_str(), O_RDONLY);
    LineStream stream(maxLine);
    const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    *result = zstd ? stream.readZstd(fd, sink) : stream.readPlain(fd, offset, sink);
    ::close(fd);
    return lines;
}

TEST(LineStream, CompleteLinesOnlyLongOnesPassedOverZstdWhole) {
    test::TemporaryFolder folder;
    const auto plain = folder / "log.jsonl";
    const std::string longLine(3000, 'x');
    test::writeFile(plain, "one\n" + longLine + "\ntwo\n\nthree-half");
    LineStream::Result result;
    auto lines = linesOf(plain, false, 0, &result, 1000);
    // With a 1000-byte cap the 3000-byte line is dropped and counted, the empty line yields
    // nothing, and the tail with no newline waits.
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(result.longLines, 1u);
    // 4 for "one" and its newline, 3001 for the long line, 4 for "two", 1 for the empty line:
    // 3010, the start of the unfinished tail, where a later read resumes.
    EXPECT_EQ(result.endOffset, static_cast<std::int64_t>(4 + longLine.size() + 1 + 4 + 1));
    lines = linesOf(plain, false, 4, &result);  // from the second line's start, no cap to speak of
    EXPECT_EQ(lines.size(), 2u);

    const auto packed = folder / "log.jsonl.zst";
    test::writeFile(packed, compress("a\nb\nlast-without-newline"));
    lines = linesOf(packed, true, 0, &result);
    // A compressed file is read whole, so its last line is delivered even without a newline.
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "last-without-newline"}));

    // Five bytes of a real frame followed by bytes that are no frame must fail the read.
    test::writeFile(packed, compress("a\nb\n").substr(0, 5) + "garbage");
    lines = linesOf(packed, true, 0, &result);
    EXPECT_FALSE(result.ok);
}

}  // namespace
}  // namespace tallyglass
