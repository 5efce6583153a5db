// The tray's saves of the snapshot cache and the history: written on a worker, once per
// turn of the event loop, and — while another process holds the settings lock — neither
// waited for on the UI thread nor lost: tried again with whatever came since.

#include "ModelTestKit.h"

#include "app/store/SettingsStore.h"
#include "app/store/SnapshotCache.h"
#include "app/store/UsageStore.h"
#include "support/FileText.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tallyglass {
namespace {

using test::pumpUntil;

class UsageStoreTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    SettingsStore settings{folder.path() / "settings.json"};
    std::vector<UsageHistory> written;
    UsageStore store{settings, [this](const UsageHistory& merged) { written.push_back(merged); }};
};

TEST_F(UsageStoreTest, SavesOfOneTurnGoOutTogetherAndMergeTheStoredHistory) {
    const Date at{7e8};
    {
        // Another process's point, already on disk.
        UsageHistory theirs;
        theirs.record(test::snapshotOf(ProviderID::cursor, 0.6, at), at);
        SettingsStore(settings.file()).setValue("usage.history.v1", theirs.toJSON());
    }
    UsageHistory mine;
    mine.record(test::snapshotOf(ProviderID::claude, 0.3, at), at);
    store.saveSnapshot(ProviderID::claude, test::snapshotOf(ProviderID::claude, 0.3, at));
    store.saveHistory(mine, at);
    ASSERT_TRUE(pumpUntil([&] { return !written.empty(); }));

    EXPECT_EQ(SnapshotCache::load(settings, ProviderID::claude), test::snapshotOf(ProviderID::claude, 0.3, at));
    ASSERT_EQ(written.size(), 1u) << "one write for both";
    EXPECT_EQ(written[0].samples(ProviderID::cursor, "Weekly").size(), 1u);
    EXPECT_EQ(written[0].samples(ProviderID::claude, "Weekly").size(), 1u);
    EXPECT_FALSE(store.problem());
}

TEST_F(UsageStoreTest, AHeldLockStallsNeitherTheUIThreadNorLosesAPoint) {
    SettingsStore(settings.file()).setValue("app.theme", "graphite");
    const std::string before = test::fileText(settings.file());
    const int holder = ::open((settings.file().string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    // The event loop keeps turning while the worker waits for the lock.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    store.saveSnapshot(ProviderID::claude, test::snapshotOf(ProviderID::claude, 0.3, Date{7e8}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!store.lockWasHeld() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_TRUE(store.lockWasHeld());
    EXPECT_GT(ticks, 10) << "the UI thread went on while the lock was waited for";
    EXPECT_EQ(store.problem(), std::string(SettingsStore::heldText));
    EXPECT_EQ(test::fileText(settings.file()), before);

    // Let go: the same point (and one that came meanwhile) is written.
    store.saveSnapshot(ProviderID::cursor, test::snapshotOf(ProviderID::cursor, 0.5, Date{7e8}));
    ::close(holder);
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(SnapshotCache::load(settings, ProviderID::claude));
    EXPECT_TRUE(SnapshotCache::load(settings, ProviderID::cursor));
    EXPECT_EQ(settings.value("app.theme"), nlohmann::json("graphite"));
    EXPECT_FALSE(store.problem());
}

}  // namespace
}  // namespace tallyglass
