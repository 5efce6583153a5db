/*
 * Checks that a scan recovers from anything sitting at the index path. A foreign, damaged or
 * newer-schema file is set aside and rebuilt, and a symlink is replaced rather than written
 * through. runSQL forges those states with the sqlite C API directly.
 */
#include "ActivityTestKit.h"

#include "support/FileText.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace tallyglass {
namespace {

using test::ActivityCorpus;

// Writes without going through ActivityIndex; a failed ASSERT returns from this helper early and
// marks the case failed.
void runSQL(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Whatever sits where the index should be, a scan ends with a sound index of the corpus,
// and what was there is set aside rather than destroyed.
TEST(ActivityIndexFile, AForeignDamagedOrNewerIndexIsSetAsideAndRebuilt) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        {"garbage", [](const auto& f) { test::writeFile(f, std::string(8192, '\x5a')); }},
        {"another program's database",
         [](const auto& f) { runSQL(f, "CREATE TABLE calls(x); INSERT INTO calls VALUES(1)"); }},
        {"a newer version",
         [](const auto& f) {
             // Construction creates the index with its own schema, so only user_version marks it
             // as newer.
             ActivityIndex{f};  // ours, then marked as written by a later schema
             runSQL(f, "PRAGMA user_version=99");
         }},
        {"a damaged page",
         [](const auto& f) {
             {
                 ActivityCorpus c;
                 refreshActivityIndex(f, c.sources());
             }
             // Folds the write-ahead log into the main file, so the damage below lands on pages
             // that hold the data.
             runSQL(f, "PRAGMA wal_checkpoint(TRUNCATE)");
             std::string bytes = test::fileText(f);
             // Overwrites every seventh byte from offset 4096 on and keeps the first 4096 bytes,
             // so the file keeps its beginning.
             for (std::size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = '\x7f';
             test::writeFile(f, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityCorpus corpus;
        std::filesystem::create_directories(corpus.indexFile().parent_path());
        c.make(corpus.indexFile());
        ActivityScanner::Outcome outcome;
        ASSERT_NO_THROW(outcome = corpus.scan());
        // Every case reads the same 18 lines, so each rebuild took in the whole corpus.
        EXPECT_EQ(outcome.callsRead, 18u);  // every counted line (duplicates included)
        EXPECT_TRUE(std::filesystem::exists(ActivityIndex::setAsideFile(corpus.indexFile())));
        ActivityIndex index(corpus.indexFile());
        // Both tools together: 15035 Claude tokens plus 17160 Codex tokens.
        EXPECT_EQ(index.tokensSince(0, std::nullopt).total(), 15035 + 17160);
    }
}

TEST(ActivityIndexFile, ALinkInItsPlaceIsNotFollowed) {
    ActivityCorpus corpus;
    const auto target = corpus.folder / "elsewhere";
    test::writeFile(target, "keep me");
    std::filesystem::create_directories(corpus.indexFile().parent_path());
    std::filesystem::create_symlink(target, corpus.indexFile());
    corpus.scan();
    EXPECT_EQ(test::fileText(target), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(corpus.indexFile()));
}

}  // namespace
}  // namespace tallyglass
