// A watched file is followed however other processes replace it: renamed over, removed
// and made again, its folder made later or made again. After each, the watch must sit on
// what is there now: an edit in place afterwards (which only a watch on the file itself
// sees) and a further replace are seen too, and a reader woken by the watch reads the
// latest contents.

#include "ModelTestKit.h"

#include "app/base/FileWatch.h"
#include "support/FileText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

// As the program writes its files: a temporary beside the file, renamed over it.
void replace(const fs::path& file, const std::string& text) {
    const fs::path temporary = file.parent_path() / ("." + file.filename().string() + ".new");
    std::ofstream(temporary) << text;
    fs::rename(temporary, file);
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

void appendInPlace(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::app) << text; }

struct Row {
    const char* name;
    // The file is `root/a/b/settings.json`; `before` sets the scene, `change` is the other
    // process, and the file reads `changed` afterwards.
    std::function<void(const fs::path& file)> before;
    std::function<void(const fs::path& file)> change;
};

TEST(FileWatchTest, FollowsTheFileHoweverItIsReplaced) {
    // A reader that keeps the old file open (a slow --status, a backup tool): the old file
    // then lives on, and a watch left on it would never hear of the new one.
    auto reader = std::make_shared<std::ifstream>();
    const Row rows[] = {
        {"renamed over",
         [](const fs::path& f) {
             fs::create_directories(f.parent_path());
             write(f, "old");
         },
         [](const fs::path& f) { replace(f, "changed"); }},
        {"renamed over while a reader holds the old one",
         [reader](const fs::path& f) {
             fs::create_directories(f.parent_path());
             write(f, "old");
             reader->open(f);
         },
         [](const fs::path& f) { replace(f, "changed"); }},
        {"removed, then made again",
         [](const fs::path& f) {
             fs::create_directories(f.parent_path());
             write(f, "old");
         },
         [](const fs::path& f) {
             fs::remove(f);
             write(f, "changed");
         }},
        {"made in a folder that appears later", [](const fs::path&) {},
         [](const fs::path& f) {
             fs::create_directories(f.parent_path());
             replace(f, "changed");
         }},
        {"its folder removed and made again",
         [](const fs::path& f) {
             fs::create_directories(f.parent_path());
             write(f, "old");
         },
         [](const fs::path& f) {
             fs::remove_all(f.parent_path());
             fs::create_directories(f.parent_path());
             write(f, "changed");
         }},
        {"edited in place",
         [](const fs::path& f) {
             fs::create_directories(f.parent_path());
             write(f, "old");
         },
         [](const fs::path& f) { write(f, "changed"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempFolder root;
        const fs::path file = root.path() / "a" / "b" / "settings.json";
        row.before(file);
        FileWatch watch(file, std::chrono::milliseconds(0));
        std::string read = "none";
        QObject::connect(&watch, &FileWatch::changed, [&] { read = test::fileText(file); });

        row.change(file);
        ASSERT_TRUE(test::pumpUntil([&] { return read == "changed"; })) << read;
        appendInPlace(file, " again");
        ASSERT_TRUE(test::pumpUntil([&] { return read == "changed again"; })) << read;
        replace(file, "and replaced");
        ASSERT_TRUE(test::pumpUntil([&] { return read == "and replaced"; })) << read;
        appendInPlace(file, " then edited");
        ASSERT_TRUE(test::pumpUntil([&] { return read == "and replaced then edited"; })) << read;
    }
}

}  // namespace
}  // namespace tallyglass
