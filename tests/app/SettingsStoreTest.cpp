#include "app/store/SettingsStore.h"
#include "support/FileText.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::entriesIn;
using test::fileMode;
using test::fileText;
using test::writeFile;

class SettingsStoreTest : public ::testing::Test {
protected:
    // The set-aside copies of the file, oldest first.
    std::vector<fs::path> corruptCopies() const {
        std::vector<fs::path> copies;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().filename().string().starts_with("settings.json.corrupt")) copies.push_back(entry.path());
        }
        std::sort(copies.begin(), copies.end());
        return copies;
    }
    const test::TemporaryFolder folder{"settings"};
    const fs::path& dir = folder.path();
    const fs::path file = dir / "settings.json";
};

TEST_F(SettingsStoreTest, ValuesSurviveInAPrivateFile) {
    const fs::path nested = dir / "config" / "tallyglass" / "settings.json";
    SettingsStore store(nested);
    EXPECT_EQ(store.value("app.theme"), std::nullopt);

    const json snapshot = {{"provider", "claude"}, {"fetchedAt", 760000000.125}, {"windows", json::array()}};
    store.setValue("app.theme", "graphite");
    store.setValue("snapshot.v2.claude", snapshot);
    store.setValue("usage.history.v1", {{"series", json::object()}});
    store.setValue("app.theme", "aurora");
    store.remove("usage.history.v1");
    store.remove("never.stored");

    // A second store on the same file, as the next launch or a command-line run sees it.
    const SettingsStore reopened(nested);
    EXPECT_EQ(reopened.value("app.theme"), json("aurora"));
    EXPECT_EQ(reopened.value("snapshot.v2.claude"), snapshot);
    EXPECT_EQ(reopened.value("usage.history.v1"), std::nullopt);
    // Stored as JSON values, not wrapped in another encoding.
    EXPECT_EQ(json::parse(fileText(nested)), json({{"app.theme", "aurora"}, {"snapshot.v2.claude", snapshot}}));

    EXPECT_EQ(fileMode(nested), 0600u);
    EXPECT_EQ(fileMode(nested.parent_path()), 0700u);
    EXPECT_EQ(fileMode(nested.parent_path().parent_path()), 0700u);
    // The file and the lock file that writers take turns on.
    EXPECT_EQ(entriesIn(nested.parent_path()), 2u) << "temporary file left behind";
}

TEST_F(SettingsStoreTest, CorruptFileReadsAsEmptyAndIsKeptAsideOnTheNextWrite) {
    const std::string corrupt[] = {
        "{\"app.theme\": \"aurora\"",   // torn
        "[\"app.theme\", \"aurora\"]",  // not an object
        "",
        "{\"app.theme\": \"\xff\xfe\"}",                        // not UTF-8
        std::string(100'000, '[') + std::string(100'000, ']'),  // nested beyond reason
    };
    for (const std::string& contents : corrupt) {
        writeFile(file, contents);
        SettingsStore store(file);
        EXPECT_EQ(store.value("app.theme"), std::nullopt);

        store.remove("app.theme");  // nothing to remove: the file stays as it is
        EXPECT_EQ(fileText(file), contents);

        store.setValue("usage.history.v1", {{"series", json::object()}});
        const std::vector<fs::path> aside = corruptCopies();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fileText(aside[0]), contents);
        EXPECT_EQ(store.value("usage.history.v1"), json({{"series", json::object()}}));
        EXPECT_EQ(store.value("app.theme"), std::nullopt);
        const std::string keptAs =
            "The settings file " + file.string() + " was not valid settings; it was kept as " + aside[0].string() + ".";
        EXPECT_EQ(store.problem(), keptAs);
        // Once a later save has worked the file is fine again; where the copy went is
        // still there to be told.
        store.setValue("app.theme", "aurora");
        EXPECT_EQ(store.problem(), std::nullopt);
        EXPECT_EQ(store.setAsideNotice(), keptAs);
        fs::remove(aside[0]);
    }
}

// Each damaged file is kept under its own name, a few at most: a second corruption does
// not overwrite the copy of the first.
TEST_F(SettingsStoreTest, EachCorruptFileIsKeptOnItsOwnAndOnlyTheNewestFew) {
    writeFile(fs::path(file) += ".corrupt", "from an earlier version");
    for (int i = 0; i < 5; ++i) {
        writeFile(file, "torn " + std::to_string(i));
        SettingsStore(file).setValue("app.theme", "aurora");
    }
    const std::vector<fs::path> aside = corruptCopies();
    ASSERT_EQ(aside.size(), 3u);
    for (size_t i = 0; i < aside.size(); ++i) {
        EXPECT_EQ(fileText(aside[i]), "torn " + std::to_string(i + 2)) << aside[i];
        EXPECT_TRUE(aside[i].filename().string().starts_with("settings.json.corrupt-20")) << aside[i];
    }
}

// A file beyond the ceiling is not even parsed (a 200 MB file once took 22 s and 840 MB
// per key); it is set aside like a corrupt one at the next write.
TEST_F(SettingsStoreTest, AnOversizedFileIsNotParsedAndIsSetAside) {
    writeFile(file, "{\"app.theme\": \"aurora\", \"pad\": \"");
    fs::resize_file(file, SettingsStore::maximumFileSize + 1);  // sparse: no disk used
    SettingsStore store(file);
    EXPECT_EQ(store.value("app.theme"), std::nullopt);
    EXPECT_EQ(store.problem(), "The settings file " + file.string() + " is larger than 16 MB; it is not read.");

    store.setValue("app.theme", "graphite");
    EXPECT_EQ(json::parse(fileText(file)), json({{"app.theme", "graphite"}}));
    const std::vector<fs::path> aside = corruptCopies();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::file_size(aside[0]), SettingsStore::maximumFileSize + 1);
}

// Read once per process: later reads come from the loaded copy, not the disk; a write
// re-reads under the lock, so keys another process wrote meanwhile survive it.
TEST_F(SettingsStoreTest, ReadsComeFromOneLoadAndWritesMergeWithTheDisk) {
    writeFile(file, R"({"app.theme": "aurora"})");
    SettingsStore tray(file);
    EXPECT_EQ(tray.value("app.theme"), json("aurora"));

    SettingsStore script(file);
    script.setValue("snapshot.v2.cursor", {{"plan", "Pro"}});
    // Not seen until this store writes or reloads.
    EXPECT_EQ(tray.value("snapshot.v2.cursor"), std::nullopt);

    tray.setValue("app.theme", "graphite");
    EXPECT_EQ(json::parse(fileText(file)),
              json({{"app.theme", "graphite"}, {"snapshot.v2.cursor", {{"plan", "Pro"}}}}));
    EXPECT_EQ(tray.value("snapshot.v2.cursor"), json({{"plan", "Pro"}}));

    script.setValue("app.theme", "ember");
    EXPECT_EQ(tray.value("app.theme"), json("graphite"));
    tray.reload();
    EXPECT_EQ(tray.value("app.theme"), json("ember"));

    // update() hands the change what the file holds now, not what was loaded.
    SettingsStore(file).setValue("count", 1);
    ASSERT_TRUE(tray.update("count", [](const std::optional<json>& stored) {
        return std::optional<json>(stored.value_or(0).get<int>() + 1);
    }));
    EXPECT_EQ(SettingsStore(file).value("count"), json(2));
}

// A writer killed mid-write leaves its temporary behind; the next process removes this
// user's old ones when it starts, never a young one that a running writer may still be
// filling.
TEST_F(SettingsStoreTest, StaleTemporariesGoAtTheFirstRead) {
    const auto putAged = [&](const std::string& name, int secondsOld) {
        writeFile(dir / name, std::string(1000, 'x'));
        fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::seconds(secondsOld));
    };
    putAged(".settings.json.a1B2c3", 3600);
    putAged(".settings.json.Zz9Yy8", 120);
    putAged(".settings.json.young1", 5);       // perhaps a live writer's
    putAged(".settings.json.toolong1", 3600);  // not a name the write uses
    putAged(".cookies.txt.a1B2c3", 3600);      // another file's
    putAged("settings.json.a1B2c3", 3600);

    writeFile(file, R"({"app.theme": "aurora"})");
    SettingsStore store(file);
    EXPECT_EQ(store.value("app.theme"), json("aurora"));

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".cookies.txt.a1B2c3", ".settings.json.toolong1", ".settings.json.young1",
                                              "settings.json", "settings.json.a1B2c3"}));
}

TEST_F(SettingsStoreTest, UnreadableFilesAreReportedAndNeverReplaced) {
    // A folder where the file should be cannot be read, even by root.
    fs::create_directory(file);
    SettingsStore store(file);
    EXPECT_EQ(store.value("app.theme"), std::nullopt);
    EXPECT_EQ(store.problem(), "The settings file " + file.string() + " is not a regular file; it is not read.");
    EXPECT_FALSE(store.update("app.theme", [](const auto&) { return std::optional<json>("aurora"); }));
    // This process goes on with its change; the folder is left alone.
    EXPECT_EQ(store.value("app.theme"), json("aurora"));
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(SettingsStoreTest, FailedWriteKeepsThePreviousFile) {
    SettingsStore store(file);
    store.setValue("app.theme", "graphite");
    const std::string before = fileText(file);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    store.setValue("usage.history.v1", std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(fileText(file), before);
    EXPECT_EQ(entriesIn(dir), 2u) << "temporary file left behind";  // the file and its lock
    EXPECT_EQ(store.problem(), "Settings could not be saved to " + file.string() + ": the disk is full.");
    // The change still counts in this process.
    EXPECT_EQ(store.value("usage.history.v1"), json(std::string(4096, 'x')));
    store.setValue("app.theme", "aurora");
    EXPECT_EQ(store.problem(), std::nullopt) << "a write that works again clears it";

    // A folder that cannot exist (its path is a regular file) fails and says so.
    SettingsStore blocked(file / "settings.json");
    blocked.setValue("app.theme", "aurora");
    EXPECT_EQ(blocked.problem(), "Settings could not be saved to " + (file / "settings.json").string() +
                                     ": a file stands where the folder " + file.string() + " should be.");
    EXPECT_EQ(json::parse(fileText(file))["app.theme"], "aurora");
}

TEST_F(SettingsStoreTest, DefaultFileFollowsTheConfigHome) {
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    const auto home = saved("HOME");
    const auto configHome = saved("XDG_CONFIG_HOME");

    ::setenv("HOME", "/home/ada", 1);
    const struct {
        const char* configHome;
        const char* expected;
    } cases[] = {
        {"/srv/config", "/srv/config/tallyglass/settings.json"},
        {"relative/config", "/home/ada/.config/tallyglass/settings.json"},  // ignored, as XDG says
        {"", "/home/ada/.config/tallyglass/settings.json"},
        {nullptr, "/home/ada/.config/tallyglass/settings.json"},
    };
    for (const auto& c : cases) {
        restore("XDG_CONFIG_HOME", c.configHome ? std::optional<std::string>(c.configHome) : std::nullopt);
        EXPECT_EQ(SettingsStore::defaultFile(), fs::path(c.expected)) << (c.configHome ? c.configHome : "unset");
    }

    restore("HOME", home);
    restore("XDG_CONFIG_HOME", configHome);
}

}  // namespace
}  // namespace tallyglass
