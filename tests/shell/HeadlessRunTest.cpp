// The installed program as status bars and cron jobs run it: --status --follow printing
// a new line when the tray program stores new figures, and --refresh with no D-Bus
// session at all.

#include "ProgramRun.h"

#include "app/store/SettingsStore.h"
#include "app/store/SnapshotCache.h"
#include "model/ProviderSnapshot.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>

namespace tallyglass {
namespace {

using test::ProgramRun;

// The next line the program prints; the timeout is a safety net only.
std::optional<std::string> nextLine(QProcess& process, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!process.canReadLine()) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return std::nullopt;
        process.waitForReadyRead(50);
    }
    std::string line = process.readLine().toStdString();
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

ProviderSnapshot snapshot(ProviderID id, double used) {
    ProviderSnapshot snapshot;
    snapshot.provider = id;
    snapshot.fetchedAt = Date::now();
    QuotaWindow window;
    window.label = "Weekly";
    window.usedFraction = used;
    snapshot.windows.push_back(window);
    return snapshot;
}

TEST(HeadlessRun, FollowPrintsALineForEachChangeOfTheCachedFigures) {
    QTemporaryDir runtime;
    // Not even the settings folder exists yet: the tray program makes it on its first save.
    const std::filesystem::path settingsFile = runtime.filePath("config/tallyglass/settings.json").toStdString();
    ProgramRun follow(runtime.path());
    follow.start({"--status", "--follow", "--format", "waybar"});

    const auto first = nextLine(follow.process);
    ASSERT_TRUE(first) << follow.errors().toStdString();
    EXPECT_EQ(nlohmann::json::parse(*first)["text"], "\u2014");
    EXPECT_TRUE(follow.waitForError("the tray program is not running")) << follow.errors().toStdString();

    // Written as the tray program writes: a new file renamed over the old one.
    SettingsStore settings(settingsFile);
    SnapshotCache::save(settings, ProviderID::claude, snapshot(ProviderID::claude, 0.834));
    const auto second = nextLine(follow.process);
    ASSERT_TRUE(second) << follow.errors().toStdString();
    const auto document = nlohmann::json::parse(*second);
    EXPECT_EQ(document["text"], "Cl 17%");
    EXPECT_EQ(document["class"], "critical");
    EXPECT_EQ(document["percentage"], 83);
    EXPECT_EQ(document["alt"], "claude");

    // A change that leaves the line as it is prints nothing; the next real one does.
    settings.setValue("app.theme", "graphite");
    SnapshotCache::save(settings, ProviderID::cursor, snapshot(ProviderID::cursor, 0.95));
    const auto third = nextLine(follow.process);
    ASSERT_TRUE(third);
    EXPECT_EQ(nlohmann::json::parse(*third)["text"], "Cu 5%");

    EXPECT_EQ(follow.errors().count(QStringLiteral("not running")), 1) << follow.errors().toStdString();
    ASSERT_TRUE(follow.signal(SIGTERM));
    ASSERT_TRUE(follow.process.waitForFinished(15000));
}

TEST(HeadlessRun, FollowSaysNothingWhenTheTrayProgramRuns) {
    QTemporaryDir runtime;
    ProgramRun tray(runtime.path());
    tray.start();
    ASSERT_TRUE(test::waitForFile(runtime.filePath(QStringLiteral("tallyglass-%1.socket").arg(::getuid()))));

    ProgramRun follow(runtime.path());
    follow.start({"--status", "--follow"});
    ASSERT_EQ(nextLine(follow.process), "\u2014") << follow.errors().toStdString();
    EXPECT_TRUE(follow.signal(SIGTERM));
    ASSERT_TRUE(follow.process.waitForFinished(15000));
    EXPECT_FALSE(follow.errors().contains(QStringLiteral("not running"))) << follow.errors().toStdString();
    // It only looked: the tray program was not asked to show its panel.
    EXPECT_FALSE(tray.errors().contains(QStringLiteral("show request received")));
}

// A cron job or a bare console: no session bus and no display to start one with.
TEST(HeadlessRun, RefreshWithoutAnyDBusSessionSaysTheSecretServiceIsMissing) {
    QTemporaryDir runtime;
    ProgramRun refresh(runtime.path());
    QProcessEnvironment env = refresh.process.processEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    refresh.process.setProcessEnvironment(env);
    refresh.start({"--refresh", "--providers", "copilot"});
    ASSERT_TRUE(refresh.process.waitForFinished(30000));
    EXPECT_EQ(refresh.process.exitCode(), 1);
    const std::string out = refresh.process.readAllStandardOutput().toStdString();
    EXPECT_EQ(out.rfind("Copilot: The Secret Service is not available (", 0), 0u) << out;
    EXPECT_EQ(out.find("Re-enter"), std::string::npos) << out;
}

// GLib writes its debug lines to standard output unless told otherwise; libsecret has
// plenty of them once G_MESSAGES_DEBUG asks.
TEST(HeadlessRun, JSONOutputStaysJSONWhateverGLibDebuggingAsks) {
    QTemporaryDir runtime;
    ProgramRun refresh(runtime.path());
    QProcessEnvironment env = refresh.process.processEnvironment();
    env.insert(QStringLiteral("G_MESSAGES_DEBUG"), QStringLiteral("all"));
    env.insert(QStringLiteral("https_proxy"), QStringLiteral("http://127.0.0.1:9"));
    refresh.process.setProcessEnvironment(env);
    refresh.start({"--refresh", "--json", "--providers", "copilot"});
    ASSERT_TRUE(refresh.process.waitForFinished(30000));
    const std::string out = refresh.process.readAllStandardOutput().toStdString();
    EXPECT_TRUE(nlohmann::json::accept(out)) << out;
}

}  // namespace
}  // namespace tallyglass
