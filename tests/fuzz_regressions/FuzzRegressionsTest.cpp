/*
 * Replays every file kept under the fuzz regressions folder, the fuzz seeds folder and the
 * response fixtures through every registered fuzz entry, and fails on any exception an entry lets
 * escape. filesUnder collects regular files recursively and in sorted order, and replayAll reads
 * each file once and hands the same bytes to each entry in turn. A third test checks that each
 * entry's name leads back to that same entry and that an unknown name finds nothing.
 */
#include "entries/FuzzEntries.h"
#include "support/FileText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace tallyglass::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> filesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    // A missing folder gives an empty list instead of letting the directory iterator throw, and
    // the callers' size assertions then report it.
    if (!fs::exists(folder)) return files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file() && item.path().filename() != "README.md") files.push_back(item.path());
    }
    // Directory iteration order is unspecified, so sorting keeps the replay order and the order of
    // failure messages the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// Every input against every entry, not only the one that found it: a body that broke one
// decoder is a fair test for all of them.
void replayAll(const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        const std::string bytes = test::fileText(file);
        for (const FuzzEntry& entry : fuzzEntries()) {
            try {
                entry.run(bytes);
            } catch (const std::exception& error) {
                // ADD_FAILURE records the failure and carries on, so one bad input does not stop
                // the remaining files and entries from running.
                ADD_FAILURE() << entry.name << " on " << file << ": " << error.what();
            } catch (...) {
                ADD_FAILURE() << entry.name << " on " << file << ": a non-standard exception";
            }
        }
    }
}

TEST(FuzzRegressions, KeptFindingsReplayCleanlyThroughEveryEntry) {
    const auto files = filesUnder(fs::path(TALLYGLASS_FUZZ_DIR) / "regressions");
    ASSERT_FALSE(files.empty()) << "no kept findings under fuzz/regressions";
    replayAll(files);
}

TEST(FuzzRegressions, SeedsAndResponseFixturesReplayCleanlyThroughEveryEntry) {
    auto files = filesUnder(fs::path(TALLYGLASS_FUZZ_DIR) / "seeds");
    const auto fixtures = filesUnder(TALLYGLASS_FIXTURES);
    files.insert(files.end(), fixtures.begin(), fixtures.end());
    // More than 20 files are required, so a wrong fixtures path cannot pass by replaying next to
    // nothing.
    ASSERT_GT(files.size(), 20u);
    replayAll(files);
}

TEST(FuzzRegressions, EntryNamesAreUniqueAndFindable) {
    for (const FuzzEntry& entry : fuzzEntries()) {
        // Comparing addresses rather than names means that if two entries shared a name, a lookup
        // could return only one of them, and the check would fail for the other.
        EXPECT_EQ(findFuzzEntry(entry.name), &entry) << entry.name;
    }
    EXPECT_EQ(findFuzzEntry("no-such-entry"), nullptr);
}

}  // namespace
}  // namespace tallyglass::fuzz
