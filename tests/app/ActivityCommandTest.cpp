// --activity as a user runs it, over the fixture corpus of the tools' logs.

#include "app/cli/CommandLine.h"
#include "support/FileText.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

// The table line that starts with `label` and a space; empty when there is none.
std::string lineOf(const std::string& table, const std::string& label) {
    // Reads the table one line at a time and keeps the first whose start is `label` plus a space,
    // so a label of "gpt-5" matches "gpt-5 …" but not "gpt-5-mini …".
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(label + " ", 0) == 0) return line;
    return {};
}

// The size check comes first: without it, `text.size() - end.size()` would wrap around as an
// unsigned value when `end` is longer than `text`.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Exit status and the two captured streams of a single command-line run.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// The tools' folders and the cache pointed into a folder of the test's own (the
// variables the tools themselves honour), in UTC.
class ActivityCommandTest : public ::testing::Test {
protected:
    // The fixtures are copied into the test's own folder, so a test may write into or delete its
    // logs without touching the shared corpus.
    void SetUp() override {
        std::filesystem::copy(std::filesystem::path(TALLYGLASS_FIXTURES) / "activity", folder.path() / "logs",
                              std::filesystem::copy_options::recursive);
        // Each variable's earlier value is recorded before it is overwritten, with nullopt when it
        // was unset, so TearDown can unset it again rather than leave it set to an empty value.
        for (const char* name : {"CLAUDE_CONFIG_DIR", "CODEX_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "TZ"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("CLAUDE_CONFIG_DIR", (folder / "logs/claude").c_str(), 1);
        ::setenv("CODEX_HOME", (folder / "logs/codex").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // tzset runs after the restore so the C library reads the restored TZ again instead of keeping
    // UTC for later tests.
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        ::tzset();
    }

    // `words` owns the strings and `argv` only points into them, so `words` must not grow after
    // the pointers are taken. The null terminator is not counted: run({"--activity"}) passes argc
    // 2.
    Outcome run(std::vector<const char*> arguments) {
        std::vector<std::string> words{"tallyglass"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::ostringstream out, err;
        // Output and errors go to string streams rather than the terminal, so the assertions can
        // search the text.
        const int status = runCommandLine(static_cast<int>(words.size()), argv.data(), out, err, {}, {});
        return {status, out.str(), err.str()};
    }

    // SetUp points the tools' folders, the cache and the config at logs, cache and config inside
    // this folder.
    test::TemporaryFolder folder{"tallyglass-activity-cli"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(ActivityCommandTest, TableJsonAndCsv) {
    const auto table = run({"--activity", "--since", "2026-03-01"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("2026-03-10"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("32,195"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("estimates at API list prices"), std::string::npos);
    // The index is created under the XDG_CACHE_HOME that SetUp set, in a tallyglass subfolder.
    EXPECT_TRUE(std::filesystem::exists(folder / "cache/tallyglass/activity.sqlite"));

    // Uses the `--since=value` form, where the first run passed the value as a separate word.
    const auto json = run({"--activity", "--since=2026-03-01", "--by", "model", "--tool", "codex", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["total"]["total"], 17160);
    EXPECT_EQ(document["rows"][0]["model"], "gpt-5");
    EXPECT_NEAR(document["total"]["estimatedCostUSD"].get<double>(), 0.0230575, 1e-9);

    const auto csv = run({"--activity", "--since", "2026-03-01", "--by", "project", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out.rfind("project,calls,", 0), 0u);
    EXPECT_NE(csv.out.find("/home/dev/old,1,2000,0,0,8000,600,400,11000,0.0135\n"), std::string::npos) << csv.out;
}

// The user's price file sits under XDG_CONFIG_HOME/tallyglass, and it prices gpt-5 at zero from a
// date before the March logs.
TEST_F(ActivityCommandTest, AUserPriceFileOverridesAndAnUnknownModelShowsADash) {
    test::writeFile(folder / "config/tallyglass/prices.json",
                    R"({"prices":[{"models":["gpt-5"],"from":"2026-01-01","input":0,"cacheRead":0,"output":0}]})");
    const auto outcome = run({"--activity", "--since", "2026-03-01", "--by", "model", "--tool", "codex"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // gpt-5's 11,000 tokens at the user's price of nothing.
    EXPECT_TRUE(endsWith(lineOf(outcome.out, "gpt-5"), " $0.00")) << outcome.out;

    // The prices are emptied and the codex logs removed, leaving one Claude call whose model has
    // no price: 4 input and 6 output tokens give a total of 10.
    test::writeFile(folder / "config/tallyglass/prices.json", R"({"prices":[]})");
    std::filesystem::remove_all(folder / "logs/codex");
    test::writeFile(folder / "logs/claude/projects/x/s.jsonl",
                    R"({"type":"assistant","timestamp":"2026-03-12T00:00:00Z","sessionId":"s","cwd":"/x",)"
                    R"("requestId":"r","message":{"id":"m","model":"claude-9-future","usage":{"input_tokens":4,)"
                    R"("output_tokens":6}}})"
                    "\n");
    const auto unknown = run({"--activity", "--since", "2026-03-01", "--by", "model"});
    const std::string line = lineOf(unknown.out, "claude-9-future");
    // The spaces around 10 keep it from matching inside a larger figure, such as 100.
    EXPECT_TRUE(endsWith(line, " —") && line.find(" 10 ") != std::string::npos) << unknown.out;
}

TEST_F(ActivityCommandTest, BadValuesAreUsageErrorsAndNoLogsIsNoError) {
    for (std::vector<const char*> line : {std::vector<const char*>{"--activity", "--since", "yesterday"},
                                          {"--activity", "--by", "week"},
                                          {"--activity", "--tool", "cursor"},
                                          {"--by", "day"}}) {
        // Exit status 2 marks a usage error. `--by` without `--activity` counts as one too.
        // `line.back()` names the failing case.
        EXPECT_EQ(run(line).status, 2) << line.back();
    }
    // With no logs folder at all, the run still exits 0 and prints a message.
    std::filesystem::remove_all(folder / "logs");
    const auto empty = run({"--activity"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_NE(empty.out.find("No token use found"), std::string::npos) << empty.out;
}

}  // namespace
}  // namespace tallyglass
