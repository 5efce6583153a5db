// Local state that is torn, garbage or cannot be written: it loads as absent (keeping
// whatever the format still allows), and nothing already on disk is lost.

#include "app/AppModel.h"
#include "app/ModelTestKit.h"
#include "app/store/SettingsStore.h"
#include "app/store/SnapshotCache.h"
#include "app/store/ThemeStore.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "support/FileText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Lowers the largest file this process may write, as a full disk would stop a write
// (EFBIG instead of ENOSPC, with SIGXFSZ ignored so the write fails rather than the
// process); restores both on destruction. Works without root, unlike a tiny tmpfs.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        lowered.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool active() const { return active_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

class LocalFileFaultsTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    fs::path settingsFile = folder.path() / "settings.json";
    fs::path cookiesFile = folder.path() / "cookies.txt";
    CookieStore cookies{folder.path() / "model-cookies.txt", nullptr};

    std::vector<fs::path> corruptCopies() const {
        std::vector<fs::path> copies;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            if (entry.path().filename().string().starts_with("settings.json.corrupt")) copies.push_back(entry.path());
        }
        return copies;
    }

    // A settings file as the program writes it: a snapshot, the history and the theme.
    std::string fullSettings() {
        SettingsStore settings(settingsFile);
        SnapshotCache::save(settings, ProviderID::claude, test::snapshotOf(ProviderID::claude, 0.3, Date{7e8}));
        ThemeStore::save(settings, AppTheme::ultraviolet);
        UsageHistory history;
        history.record(test::snapshotOf(ProviderID::claude, 0.3, Date{7e8}), Date{7e8});
        settings.setValue("usage.history.v1", history.toJSON());
        return test::fileText(settingsFile);
    }
};

TEST_F(LocalFileFaultsTest, TornOrGarbageSettingsLoadAsAbsentAndAreKeptAsideByTheNextSave) {
    const std::string full = fullSettings();
    const std::vector<std::string> damaged = {
        full.substr(0, full.size() / 2),      // torn mid-write
        full.substr(0, full.size() - 1),      // the closing brace missing
        std::string("\0\0\0\0\0\0", 6),       // a file of zeros after a crash
        "\xff\xfe{\"app.theme\":1}",          // not UTF-8
        std::string(100'000, '['),            // deeper than any parser stack should go
        "[{\"app.theme\":\"ultraviolet\"}]",  // valid JSON, wrong shape
    };
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes.substr(0, 40));
        test::writeFile(settingsFile, bytes);
        for (const fs::path& copy : corruptCopies()) fs::remove(copy);
        SettingsStore settings(settingsFile);

        EXPECT_FALSE(SnapshotCache::load(settings, ProviderID::claude));
        EXPECT_FALSE(settings.value("usage.history.v1"));
        AppModel model(std::nullopt, settings, cookies, ProviderTable{}, std::make_shared<test::ManualClock>());
        EXPECT_FALSE(model.status(ProviderID::claude).snapshot);
        EXPECT_TRUE(model.history().series.empty());

        // The first save starts a fresh file; the damaged one is kept for the user.
        ThemeStore::save(settings, AppTheme::ultraviolet);
        const std::vector<fs::path> aside = corruptCopies();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(test::fileText(aside[0]), bytes);
        EXPECT_TRUE(settings.value("app.theme"));
    }
}

TEST_F(LocalFileFaultsTest, OneUnreadableSettingsEntryDoesNotCostTheOthers) {
    fullSettings();
    SettingsStore settings(settingsFile);
    settings.setValue(SnapshotCache::key(ProviderID::cursor), "not a snapshot");
    settings.setValue("usage.history.v1", nlohmann::json::array({1, 2, 3}));

    AppModel model(std::nullopt, settings, cookies, ProviderTable{}, std::make_shared<test::ManualClock>());
    EXPECT_TRUE(model.status(ProviderID::claude).snapshot);
    EXPECT_FALSE(model.status(ProviderID::cursor).snapshot);
    // The unreadable entry stays as it was until a good refresh replaces it.
    EXPECT_EQ(settings.value(SnapshotCache::key(ProviderID::cursor)), "not a snapshot");
}

TEST_F(LocalFileFaultsTest, TornOrGarbageCookieFilesKeepEveryWholeCookie) {
    const std::string good =
        "# Netscape HTTP Cookie File\n"
        ".claude.ai\tTRUE\t/\tTRUE\t0\tsessionKey\tsk-1\n"
        "claude.ai\tFALSE\t/\tTRUE\t0\tlastActiveOrg\torg-1\n"
        ".cursor.com\tTRUE\t/\tTRUE\t0\tWorkosCursorSessionToken\ttok\n";
    const std::string torn = good + ".chatgpt.com\tTRUE\t/\tTR";
    const std::string garbage =
        std::string("\x00\x01\xff\t\t\t\n", 7) + good.substr(28) + "\xc3\x28\tTRUE\n" + std::string(5000, '\t') + "\n";
    for (const std::string& bytes : {torn, garbage}) {
        test::writeFile(cookiesFile, bytes);
        const std::vector<Cookie> cookies = CookiesFile::read(cookiesFile);
        ASSERT_EQ(cookies.size(), 3u);
        EXPECT_EQ(cookies[0].name, "sessionKey");
        EXPECT_EQ(cookies[2].name, "WorkosCursorSessionToken");

        CookieStore store(cookiesFile, nullptr);
        EXPECT_EQ(store.cookieHeader("https://claude.ai/api/organizations"), "sessionKey=sk-1; lastActiveOrg=org-1");
    }
}

TEST_F(LocalFileFaultsTest, AFullDiskWhileSavingLeavesTheOldFilesIntact) {
    const std::string settingsBefore = fullSettings();
    const std::vector<Cookie> cookiesBefore = CookiesFile::parse(".claude.ai\tTRUE\t/\tTRUE\t0\tsessionKey\tsk-1\n");
    ASSERT_TRUE(CookiesFile::write(cookiesFile, cookiesBefore));
    const std::string cookieTextBefore = test::fileText(cookiesFile);
    const std::vector<std::string> entriesBefore = folderEntries(folder.path());

    {
        // Room for a few bytes only: every new file the saves start is cut short.
        FileSizeLimit full(16);
        ASSERT_TRUE(full.active());
        SettingsStore settings(settingsFile);
        SnapshotCache::save(settings, ProviderID::cursor, test::snapshotOf(ProviderID::cursor, 0.9, Date{7e8}));
        settings.remove(SnapshotCache::key(ProviderID::claude));
        EXPECT_FALSE(CookiesFile::write(
            cookiesFile, CookiesFile::parse(".cursor.com\tTRUE\t/\tTRUE\t0\tWorkosCursorSessionToken\ttok\n")));
    }

    EXPECT_EQ(test::fileText(settingsFile), settingsBefore);
    EXPECT_EQ(test::fileText(cookiesFile), cookieTextBefore);
    // No half-written temporary file is left behind either.
    EXPECT_EQ(folderEntries(folder.path()), entriesBefore);
}

}  // namespace
}  // namespace tallyglass
