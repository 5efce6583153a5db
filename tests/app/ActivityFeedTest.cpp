// The activity feed off the UI thread: a scan and a summary per ask, asks folded while
// one runs or soon after, and a failure said rather than thrown.

#include "activity/ActivitySources.h"
#include "activity/ActivitySummary.h"
#include "activity/LogTime.h"
#include "app/activity/ActivityFeed.h"
#include "support/FileText.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tallyglass {
namespace {

// Counts the feed's summaryChanged and runs the event loop until one more comes (at
// most 10 s).
struct Changes {
    int count = 0;
    explicit Changes(ActivityFeed& feed) {
        QObject::connect(&feed, &ActivityFeed::summaryChanged, [this] { ++count; });
    }
    bool wait() {
        const int before = count;
        QDeadlineTimer deadline(10'000);
        while (count == before && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return count > before;
    }
};

ActivityFeed::Setup setupIn(const test::TemporaryFolder& folder, std::filesystem::path index) {
    ActivityFeed::Setup setup;
    setup.indexFile = std::move(index);
    const auto logs = std::filesystem::path(TALLYGLASS_FIXTURES) / "activity";
    setup.sources = [logs] {
        ActivitySources s;
        s.claudeProjects = logs / "claude/projects";
        s.codexFolders = {logs / "codex/sessions", logs / "codex/archived_sessions"};
        return s;
    };
    setup.userPrices = folder / "no-prices.json";
    setup.now = [] { return *parseLogTimestamp("2026-03-15T23:45:00Z"); };
    return setup;
}

TEST(ActivityFeed, ScansOnTheWorkerAndFoldsAsksThatComeTooSoon) {
    test::TemporaryFolder folder;
    ActivityFeed feed(ActivityTool::codex, setupIn(folder, folder / "cache/activity.sqlite"));
    Changes changed(feed);
    feed.refresh();
    EXPECT_TRUE(feed.isScanning());
    feed.refresh();  // folded into the running scan
    ASSERT_TRUE(changed.wait());
    ASSERT_NE(feed.summary(), nullptr);
    EXPECT_TRUE(feed.problem().empty());
    EXPECT_EQ(feed.summary()->week.tokens.total(), 17160);
    EXPECT_EQ(feed.summary()->today.tokens.total(), 110 + 350 + 2200);
    feed.refresh();  // too soon after the last: nothing to do
    EXPECT_FALSE(feed.isScanning());
    EXPECT_EQ(changed.count, 1);
}

TEST(ActivityFeed, AnIndexThatCannotBeMadeIsSaidNotThrown) {
    test::TemporaryFolder folder;
    test::writeFile(folder / "cache", "a file where the folder should be");
    ActivityFeed feed(ActivityTool::claude, setupIn(folder, folder / "cache/activity.sqlite"));
    Changes changed(feed);
    feed.refresh();
    ASSERT_TRUE(changed.wait());
    EXPECT_EQ(feed.summary(), nullptr);
    EXPECT_FALSE(feed.problem().empty());
}

}  // namespace
}  // namespace tallyglass
