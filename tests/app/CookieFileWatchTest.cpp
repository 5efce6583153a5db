// The running program follows cookies.txt on disk: another process's import (an atomic
// replace of the file) refreshes exactly the services whose sessions changed.

#include "ModelTestKit.h"

#include "app/signin/CookieFileWatch.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace tallyglass {
namespace {

TEST(CookieFileWatchTest, ReportsTheServicesWhoseSessionChangedOnDisk) {
    test::TempFolder folder;
    const auto file = folder.path() / "data" / "cookies.txt";
    const Cookie claude{.name = "sessionKey", .value = "one", .domain = ".claude.ai"};
    const Cookie cursor{.name = "WorkosCursorSessionToken", .value = "c", .domain = ".cursor.com"};
    ASSERT_TRUE(CookiesFile::write(file, {claude, cursor}));
    CookieStore store(file, nullptr);
    CookieFileWatch watch(store);
    std::vector<std::vector<ProviderID>> reports;
    QObject::connect(&watch, &CookieFileWatch::sessionsChanged,
                     [&](const std::vector<ProviderID>& changed) { reports.push_back(changed); });

    // Another process replaces the file: Claude's session changes, Cursor's stays, and a
    // cookie of no service comes in.
    Cookie newer = claude;
    newer.value = "two";
    ASSERT_TRUE(CookiesFile::write(file, {newer, cursor, Cookie{.name = "x", .value = "y", .domain = "example.org"}}));
    ASSERT_TRUE(test::pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, (std::vector<std::vector<ProviderID>>{{ProviderID::claude}}));
    EXPECT_EQ(store.value("sessionKey", "https://claude.ai/"), "two");

    // Its own writes, or a rewrite with the same sessions, report nothing.
    ASSERT_TRUE(CookiesFile::write(file, {cursor, newer}));
    watch.check();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
}  // namespace tallyglass
