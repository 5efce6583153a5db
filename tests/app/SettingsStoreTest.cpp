#include "app/SettingsStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "settings.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    static void putFile(const fs::path& path, std::string_view contents) {
        std::ofstream(path, std::ios::binary) << contents;
    }
    static std::string fileContents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
    size_t entriesIn(const fs::path& folder) const {
        return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path dir;
    fs::path file;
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
    EXPECT_EQ(json::parse(fileContents(nested)),
              json({{"app.theme", "aurora"}, {"snapshot.v2.claude", snapshot}}));

    EXPECT_EQ(modeOf(nested), 0600u);
    EXPECT_EQ(modeOf(nested.parent_path()), 0700u);
    EXPECT_EQ(modeOf(nested.parent_path().parent_path()), 0700u);
    EXPECT_EQ(entriesIn(nested.parent_path()), 1u) << "temporary file left behind";
}

TEST_F(SettingsStoreTest, CorruptFileReadsAsEmptyAndIsKeptAsideOnTheNextWrite) {
    const std::string corrupt[] = {
        "{\"app.theme\": \"aurora\"",  // torn
        "[\"app.theme\", \"aurora\"]",  // not an object
        "",
        "{\"app.theme\": \"\xff\xfe\"}",  // not UTF-8
        std::string(100'000, '[') + std::string(100'000, ']'),  // nested beyond reason
    };
    for (const std::string& contents : corrupt) {
        putFile(file, contents);
        SettingsStore store(file);
        EXPECT_EQ(store.value("app.theme"), std::nullopt);

        store.remove("app.theme");  // nothing to remove: the file stays as it is
        EXPECT_EQ(fileContents(file), contents);

        store.setValue("usage.history.v1", {{"series", json::object()}});
        EXPECT_EQ(fileContents(fs::path(file) += ".corrupt"), contents);
        EXPECT_EQ(store.value("usage.history.v1"), json({{"series", json::object()}}));
        EXPECT_EQ(store.value("app.theme"), std::nullopt);
        fs::remove(fs::path(file) += ".corrupt");
    }
}

TEST_F(SettingsStoreTest, FailedWriteKeepsThePreviousFile) {
    SettingsStore store(file);
    store.setValue("app.theme", "graphite");
    const std::string before = fileContents(file);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    store.setValue("usage.history.v1", std::string(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_EQ(fileContents(file), before);
    EXPECT_EQ(entriesIn(dir), 1u) << "temporary file left behind";

    // A folder that cannot exist (its path is a regular file) fails just as quietly.
    SettingsStore blocked(file / "settings.json");
    blocked.setValue("app.theme", "aurora");
    EXPECT_EQ(blocked.value("app.theme"), std::nullopt);
    EXPECT_EQ(fileContents(file), before);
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
