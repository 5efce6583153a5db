// The app model with scripted adapters and a hand-driven clock: what each outcome does
// to the status, the cache and the history, how the loops pause and stop, and the
// account actions.

#include "ModelTestKit.h"
#include "support/ModelKit.h"

#include "app/AppModel.h"
#include "app/store/SettingsStore.h"
#include "app/store/SnapshotCache.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "model/ProviderError.h"
#include "support/FileText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tallyglass {
namespace {

using test::pumpUntil;
using test::ScriptedProvider;
using test::snapshotOf;

class AppModelTest : public ::testing::Test {
protected:
    // A model whose table holds scripted adapters for `withAdapters` only.
    std::unique_ptr<AppModel> makeModel(std::vector<ProviderID> withAdapters,
                                        std::optional<std::vector<ProviderSnapshot>> preview = std::nullopt) {
        AppModel::AccountStores stores = test::quietStores();
        stores.gitHubKeyring.save = [this](const std::string& token) {
            std::unique_lock lock(removalMutex);
            saveGateChanged.wait(lock, [this] { return saveGateOpen; });
            removedKeys.push_back("saved " + token);
        };
        stores.gitHubKeyring.remove = [this] {
            std::lock_guard lock(removalMutex);
            removedKeys.push_back("github.pat");
            removalThread = std::this_thread::get_id();
        };
        stores.clearBrowserProfile = [this](ProviderID id, std::function<void()> cleared) {
            clearedProfiles.push_back(id);
            if (holdProfileClearing) {
                heldClearing = std::move(cleared);
            } else {
                cleared();
            }
        };
        return std::make_unique<AppModel>(std::move(preview), settings, cookies,
                                          test::scriptedTable(withAdapters, fakes), clock, stores);
    }

    // Waits for fetch number `call` of the service (counted from 0) to start.
    void awaitCall(ProviderID id, int call) {
        ASSERT_TRUE(pumpUntil([&] { return fakes.at(id)->calls() > call; })) << "fetch " << call << " never started";
    }

    std::vector<double> pauses() const {
        std::vector<double> pending = clock->pendingPauses();
        std::sort(pending.begin(), pending.end());
        return pending;
    }

    void cache(const ProviderSnapshot& snapshot) { SnapshotCache::save(settings, snapshot.provider, snapshot); }

    test::TempFolder folder;
    SettingsStore settings{folder.path() / "settings.json"};
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    CookieStore cookies{folder.path() / "cookies.txt", nullptr};
    std::map<ProviderID, std::shared_ptr<ScriptedProvider>> fakes;

    std::mutex removalMutex;
    std::vector<std::string> removedKeys;
    std::vector<ProviderID> clearedProfiles;  // browser profiles a disconnect cleared
    // Set: the clearing (an open sign-in window ending first) finishes when the test says.
    bool holdProfileClearing = false;
    std::function<void()> heldClearing;
    std::thread::id removalThread;
    // Closed: a token save waits on its worker until the test opens it.
    bool saveGateOpen = true;
    std::condition_variable saveGateChanged;
    void openSaveGate() {
        {
            std::lock_guard lock(removalMutex);
            saveGateOpen = true;
        }
        saveGateChanged.notify_all();
    }
};

TEST_F(AppModelTest, PauseTableOfEveryService) {
    struct Row {
        ProviderID id;
        std::array<double, 5> pauses;  // after 0, 1, 2, 3 and 4 failures
    };
    const Row rows[] = {
        {ProviderID::claude, {60, 120, 240, 480, 900}},
        {ProviderID::copilot, {300, 600, 900, 900, 900}},
        {ProviderID::cursor, {120, 240, 480, 900, 900}},
        {ProviderID::openai, {180, 360, 720, 900, 900}},
    };
    for (const Row& row : rows) {
        for (int failures = 0; failures < 5; ++failures) {
            EXPECT_EQ(AppModel::autoRefreshPause(row.id, failures), row.pauses[failures])
                << rawValue(row.id) << " after " << failures;
        }
        // However long the failures run, the pause stays at the cap; a negative count
        // counts as none.
        EXPECT_EQ(AppModel::autoRefreshPause(row.id, std::numeric_limits<int>::max()), 900);
        EXPECT_EQ(AppModel::autoRefreshPause(row.id, -1), row.pauses[0]);
    }
}

TEST_F(AppModelTest, LoopPausesGrowWithEachFailureAndOneSuccessResetsThem) {
    auto model = makeModel({ProviderID::claude});
    model->scheduleAutoRefresh(ProviderID::claude);
    // The first refresh comes one pause after scheduling.
    EXPECT_EQ(pauses(), std::vector<double>{60});
    EXPECT_EQ(fakes[ProviderID::claude]->calls(), 0);

    double pause = 60;
    int call = 0;
    for (const double next : {120.0, 240.0, 480.0, 900.0, 900.0}) {
        clock->fire(pause);
        awaitCall(ProviderID::claude, call);
        fakes[ProviderID::claude]->fail(call++, ProviderError::rateLimited(std::nullopt));
        ASSERT_TRUE(pumpUntil([&] { return pauses() == std::vector<double>{next}; })) << "expected " << next;
        pause = next;
    }

    clock->fire(pause);
    awaitCall(ProviderID::claude, call);
    fakes[ProviderID::claude]->succeed(call, snapshotOf(ProviderID::claude, 0.4, clock->current));
    ASSERT_TRUE(pumpUntil([&] { return pauses() == std::vector<double>{60}; }));
    EXPECT_FALSE(model->status(ProviderID::claude).error);
}

TEST_F(AppModelTest, SuccessReplacesTheStatusCachesItAndRecordsHistory) {
    auto model = makeModel({ProviderID::claude});
    std::vector<ProviderID> changed;
    QObject::connect(model.get(), &AppModel::statusChanged, [&](ProviderID id) { changed.push_back(id); });
    int historyChanges = 0;
    QObject::connect(model.get(), &AppModel::historyChanged, [&] { ++historyChanges; });

    // A failure first, so the success visibly clears its traces.
    bool done = false;
    model->refresh(ProviderID::claude, [&] { done = true; });
    EXPECT_TRUE(model->status(ProviderID::claude).isLoading);
    awaitCall(ProviderID::claude, 0);
    fakes[ProviderID::claude]->fail(0, ProviderError::serverError(502));
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    ASSERT_TRUE(model->status(ProviderID::claude).error);

    clock->current = clock->current.addingTimeInterval(300);
    const ProviderSnapshot fetched = snapshotOf(ProviderID::claude, 0.42, clock->current.addingTimeInterval(-1));
    done = false;
    model->refresh(ProviderID::claude, [&] { done = true; });
    awaitCall(ProviderID::claude, 1);
    fakes[ProviderID::claude]->succeed(1, fetched);
    ASSERT_TRUE(pumpUntil([&] { return done; }));

    const ProviderStatus& status = model->status(ProviderID::claude);
    EXPECT_EQ(status.snapshot, fetched);
    EXPECT_FALSE(status.isLoading);
    EXPECT_FALSE(status.error);
    EXPECT_FALSE(status.errorIsAuth);
    EXPECT_EQ(status.lastAttempt, clock->current);
    // Saves go out on a worker; this waits for them.
    ASSERT_TRUE(model->flushSaves());
    EXPECT_EQ(SnapshotCache::load(settings, ProviderID::claude), fetched);

    const std::vector<UsageSample> expected{{fetched.fetchedAt, 0.42}};
    EXPECT_EQ(model->history().samples(ProviderID::claude, "Weekly"), expected);
    // Saved, so the next launch has it.
    EXPECT_EQ(UsageHistory::fromJSON(settings.value("usage.history.v1").value()), model->history());

    EXPECT_GE(historyChanges, 1);
    EXPECT_TRUE(std::all_of(changed.begin(), changed.end(), [](ProviderID id) { return id == ProviderID::claude; }));
}

// A hostile or broken service decides how long its texts are and what bytes they hold;
// the model, the cache and the terminal only ever see them bounded and printable.
TEST_F(AppModelTest, ServiceTextsReachTheModelAndTheCacheBounded) {
    auto model = makeModel({ProviderID::claude});
    ProviderSnapshot fetched = snapshotOf(ProviderID::claude, 0.42, clock->current);
    fetched.plan = "Max\x1b[2J\r\nclaude: ok 100% left";
    fetched.windows.front().label = std::string(120'000, 'W');
    fetched.notes.assign(500, "note");

    bool done = false;
    model->refresh(ProviderID::claude, [&] { done = true; });
    awaitCall(ProviderID::claude, 0);
    fakes[ProviderID::claude]->succeed(0, fetched);
    ASSERT_TRUE(pumpUntil([&] { return done; }));

    const ProviderSnapshot& shown = *model->status(ProviderID::claude).snapshot;
    EXPECT_EQ(shown.plan, "Max[2J  claude: ok 100% left");
    EXPECT_EQ(shown.windows.front().label, std::string(199, 'W') + "\u2026");
    EXPECT_EQ(shown.notes.size(), 16u);
    ASSERT_TRUE(model->flushSaves());
    EXPECT_EQ(SnapshotCache::load(settings, ProviderID::claude), shown);

    done = false;
    model->refresh(ProviderID::claude, [&] { done = true; });
    awaitCall(ProviderID::claude, 1);
    fakes[ProviderID::claude]->fail(1, ProviderError::network("Can't reach claude.ai \u2014 check your connection.",
                                                              "Failed to connect\x1b[31m to claude.ai port 443"));
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    const ProviderStatus& failed = model->status(ProviderID::claude);
    EXPECT_EQ(failed.error, "Can't reach claude.ai \u2014 check your connection.");
    EXPECT_EQ(failed.errorDetail, "Failed to connect[31m to claude.ai port 443") << "kept for a bug report";

    done = false;
    model->refresh(ProviderID::claude, [&] { done = true; });
    awaitCall(ProviderID::claude, 2);
    fakes[ProviderID::claude]->failWith(
        2, std::make_exception_ptr(std::runtime_error("Unrecognized date: \x1b]0;x\x07" + std::string(5000, 'd'))));
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    const std::string& text = *model->status(ProviderID::claude).error;
    EXPECT_TRUE(text.starts_with("Unrecognized date: ]0;x")) << text;
    EXPECT_EQ(text.size(), 2000u + 2) << "2,000 characters, the last an ellipsis";
    EXPECT_FALSE(model->status(ProviderID::claude).errorDetail);
}

// A script's --refresh writes the same settings while the tray program runs: each save
// merges with the stored history instead of writing back the copy loaded at launch.
TEST_F(AppModelTest, SavingTheHistoryKeepsThePointsAnotherProcessAdded) {
    auto model = makeModel({ProviderID::claude});
    const Date scriptTime = clock->current.addingTimeInterval(-30);
    {
        SettingsStore script(settings.file());
        UsageHistory theirs;
        theirs.record(snapshotOf(ProviderID::claude, 0.3, scriptTime), scriptTime);
        theirs.record(snapshotOf(ProviderID::cursor, 0.6, scriptTime), scriptTime);
        script.setValue("usage.history.v1", theirs.toJSON());
    }

    bool done = false;
    model->refresh(ProviderID::claude, [&] { done = true; });
    awaitCall(ProviderID::claude, 0);
    fakes[ProviderID::claude]->succeed(0, snapshotOf(ProviderID::claude, 0.35, clock->current));
    ASSERT_TRUE(pumpUntil([&] { return done; }));

    const std::vector<UsageSample> both{{scriptTime, 0.3}, {clock->current, 0.35}};
    ASSERT_TRUE(model->flushSaves());
    const UsageHistory stored =
        UsageHistory::fromJSON(SettingsStore(settings.file()).value("usage.history.v1").value());
    EXPECT_EQ(stored.samples(ProviderID::claude, "Weekly"), both);
    EXPECT_EQ(stored.samples(ProviderID::cursor, "Weekly").size(), 1u);
    // The model shows what is stored, the script's points included.
    EXPECT_EQ(model->history(), stored);

    // A disconnect clears the service's series from the stored copy as well.
    done = false;
    model->disconnect(ProviderID::claude, [&] { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    ASSERT_TRUE(model->flushSaves());
    const UsageHistory after = UsageHistory::fromJSON(SettingsStore(settings.file()).value("usage.history.v1").value());
    EXPECT_TRUE(after.samples(ProviderID::claude, "Weekly").empty());
    EXPECT_EQ(after.samples(ProviderID::cursor, "Weekly").size(), 1u);
}

TEST_F(AppModelTest, OnlyAnAuthenticationFailureDropsTheSnapshotAndItsCache) {
    struct Row {
        const char* name;
        std::exception_ptr error;
        std::string text;
        bool isAuth;
    };
    const Row rows[] = {
        {"server error", std::make_exception_ptr(ProviderError::serverError(500)),
         "Server error (500) \u2014 retrying.", false},
        {"other error", std::make_exception_ptr(std::runtime_error("Disk full")), "Disk full", false},
        {"auth", std::make_exception_ptr(ProviderError::authRequired("Cursor session expired.")),
         "Cursor session expired.", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProviderSnapshot cached = snapshotOf(ProviderID::cursor, 0.3, clock->current.addingTimeInterval(-600));
        cache(cached);
        UsageHistory history;
        history.record(cached, clock->current);
        settings.setValue("usage.history.v1", history.toJSON());

        auto model = makeModel({ProviderID::cursor});
        ASSERT_EQ(model->status(ProviderID::cursor).snapshot, cached);
        bool done = false;
        model->refresh(ProviderID::cursor, [&] { done = true; });
        awaitCall(ProviderID::cursor, 0);
        fakes[ProviderID::cursor]->failWith(0, row.error);
        ASSERT_TRUE(pumpUntil([&] { return done; }));

        const ProviderStatus& status = model->status(ProviderID::cursor);
        EXPECT_EQ(status.error, row.text);
        EXPECT_EQ(status.errorIsAuth, row.isAuth);
        EXPECT_EQ(status.lastAttempt, clock->current);
        EXPECT_FALSE(status.isLoading);
        model->flushSaves();
        if (row.isAuth) {
            EXPECT_FALSE(status.snapshot);
            EXPECT_FALSE(settings.value(SnapshotCache::key(ProviderID::cursor)));
        } else {
            EXPECT_EQ(status.snapshot, cached);
            EXPECT_EQ(SnapshotCache::load(settings, ProviderID::cursor), cached);
        }
        // Failures never touch the history.
        EXPECT_EQ(model->history(), history);
        EXPECT_EQ(UsageHistory::fromJSON(settings.value("usage.history.v1").value()), history);
    }
}

// A cookies.txt that cannot be read (a folder in its place) sends requests without the
// session; the service's 401 then says nothing about the session, which is not gone.
TEST_F(AppModelTest, AnUnreadableCookieFileIsNoSignOut) {
    const ProviderSnapshot cached = snapshotOf(ProviderID::cursor, 0.3, clock->current);
    cache(cached);
    std::filesystem::remove(folder.path() / "cookies.txt");
    std::filesystem::create_directory(folder.path() / "cookies.txt");
    cookies.reload();
    auto model = makeModel({ProviderID::cursor});
    bool done = false;
    model->refresh(ProviderID::cursor, [&] { done = true; });
    awaitCall(ProviderID::cursor, 0);
    fakes[ProviderID::cursor]->fail(0, ProviderError::authRequired("Cursor session expired."));
    ASSERT_TRUE(pumpUntil([&] { return done; }));

    const ProviderStatus& status = model->status(ProviderID::cursor);
    EXPECT_EQ(status.snapshot, cached);
    EXPECT_FALSE(status.errorIsAuth);
    EXPECT_EQ(status.error, cookies.problem());
    ASSERT_TRUE(model->flushSaves());
    EXPECT_EQ(SnapshotCache::load(settings, ProviderID::cursor), cached);
}

TEST_F(AppModelTest, ACancelledRefreshOnlyEndsLoading) {
    auto model = makeModel({ProviderID::claude});
    model->scheduleAutoRefresh(ProviderID::claude);
    clock->fire(60);
    awaitCall(ProviderID::claude, 0);
    fakes[ProviderID::claude]->fail(0, ProviderError::serverError(503));
    ASSERT_TRUE(pumpUntil([&] { return pauses() == std::vector<double>{120}; }));
    const ProviderStatus before = model->status(ProviderID::claude);

    clock->fire(120);
    awaitCall(ProviderID::claude, 1);
    EXPECT_TRUE(model->status(ProviderID::claude).isLoading);

    // Scheduling again cancels the loop, and with it the refresh it is running.
    model->scheduleAutoRefresh(ProviderID::claude);
    ASSERT_TRUE(pumpUntil([&] { return !model->status(ProviderID::claude).isLoading; }));
    EXPECT_EQ(fakes[ProviderID::claude]->cancelled(), 1);

    const ProviderStatus& after = model->status(ProviderID::claude);
    EXPECT_EQ(after.error, before.error);
    EXPECT_EQ(after.lastAttempt, before.lastAttempt);
    EXPECT_EQ(after.snapshot, before.snapshot);
    // One loop, whose pause still counts the one failure.
    EXPECT_EQ(pauses(), std::vector<double>{120});
}

TEST_F(AppModelTest, ARefreshAskedForWhileOneRunsJoinsIt) {
    auto model = makeModel({ProviderID::claude});
    int finished = 0;
    // A click on Refresh right after the loop woke (or a tool's file appeared): one request.
    model->scheduleAutoRefresh(ProviderID::claude);
    clock->fire(60);
    awaitCall(ProviderID::claude, 0);
    model->refresh(ProviderID::claude, [&] { ++finished; });
    model->refresh(ProviderID::claude, [&] { ++finished; });
    // Rescheduling the loop no longer stops the refresh the clicks wait for.
    model->scheduleAutoRefresh(ProviderID::claude);
    const ProviderSnapshot answer = snapshotOf(ProviderID::claude, 0.2, clock->current);
    fakes[ProviderID::claude]->succeed(0, answer);
    ASSERT_TRUE(pumpUntil([&] { return finished == 2; }));
    EXPECT_EQ(fakes[ProviderID::claude]->calls(), 1);
    EXPECT_EQ(fakes[ProviderID::claude]->cancelled(), 0);
    EXPECT_EQ(model->status(ProviderID::claude).snapshot, answer);

    // Once it has ended, the next ask is a new request.
    model->refresh(ProviderID::claude, [&] { ++finished; });
    awaitCall(ProviderID::claude, 1);
    fakes[ProviderID::claude]->succeed(1, answer);
    ASSERT_TRUE(pumpUntil([&] { return finished == 3; }));
}

TEST_F(AppModelTest, ANewSignInReplacesTheRefreshUnderWay) {
    auto model = makeModel({ProviderID::claude});
    bool clicked = false;
    model->refresh(ProviderID::claude, [&] { clicked = true; });
    awaitCall(ProviderID::claude, 0);

    // The sign-in window finished while that refresh (with the sign-in from before) ran.
    SignInCompletion completion;
    model->setPresentSignIn([&](ProviderID, SignInCompletion finished) { completion = std::move(finished); });
    model->connect(ProviderID::claude);
    completion(std::nullopt);
    awaitCall(ProviderID::claude, 1);
    ASSERT_TRUE(pumpUntil([&] { return fakes[ProviderID::claude]->cancelled() == 1; }));
    EXPECT_FALSE(clicked) << "the click waits for the refresh that replaced its own";
    EXPECT_TRUE(model->status(ProviderID::claude).isLoading);

    const ProviderSnapshot fresh = snapshotOf(ProviderID::claude, 0.3, clock->current);
    fakes[ProviderID::claude]->succeed(1, fresh);
    ASSERT_TRUE(pumpUntil([&] { return clicked; }));
    EXPECT_EQ(model->status(ProviderID::claude).snapshot, fresh);
    EXPECT_EQ(pauses(), std::vector<double>{60});
}

TEST_F(AppModelTest, StartLoopsEveryServiceWhateverItsFirstOutcome) {
    cache(snapshotOf(ProviderID::cursor, 0.5, clock->current));
    const ProviderSnapshot openaiCached = snapshotOf(ProviderID::openai, 0.1, clock->current);
    cache(openaiCached);
    // openai has no adapter: it is never fetched, keeps its cached status and has no loop.
    auto model = makeModel({ProviderID::claude, ProviderID::copilot, ProviderID::cursor});

    bool started = false;
    model->start([&] { started = true; });
    awaitCall(ProviderID::claude, 0);
    awaitCall(ProviderID::copilot, 0);
    awaitCall(ProviderID::cursor, 0);
    fakes[ProviderID::cursor]->fail(0, ProviderError::serverError(500));
    fakes[ProviderID::copilot]->fail(0, ProviderError::authRequired("No token."));
    fakes[ProviderID::claude]->succeed(0, snapshotOf(ProviderID::claude, 0.1, clock->current));
    ASSERT_TRUE(pumpUntil([&] { return started; }));

    // claude (fresh, 60), cursor (stale after one failure, 240) and copilot, whose refused
    // sign-in lost its snapshot but keeps watching its sources (one failure, 600).
    EXPECT_EQ(pauses(), (std::vector<double>{60, 240, 600}));
    EXPECT_FALSE(model->status(ProviderID::copilot).snapshot);
    const ProviderStatus& openai = model->status(ProviderID::openai);
    EXPECT_EQ(openai.snapshot, openaiCached);
    EXPECT_FALSE(openai.lastAttempt);
    EXPECT_FALSE(openai.isLoading);
}

// The first start at login, before the network is up: every service fails to reach its
// server, and the network comes back 40 seconds later.
TEST_F(AppModelTest, AFirstStartOfflineGetsFiguresOnceTheNetworkIsBack) {
    const auto unreachable = [](ProviderID id) {
        return ProviderError::network("Can't reach " + std::string(rawValue(id)) + " \u2014 check your connection.");
    };
    struct Case {
        const char* name;
        // What tells the model the network is back, 40 s after the start; empty: nothing.
        std::function<void(AppModel&)> networkBack;
    };
    const Case cases[] = {
        {"the system's network monitor", [](AppModel& model) { model.networkAvailable(); }},
        // The first loop to wake finds the network back, and its answer brings the others.
        {"nothing but the loops' first back-off pause", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.clear();
        clock = std::make_shared<test::ManualClock>();
        const std::vector<ProviderID> all(allProviderIDs.begin(), allProviderIDs.end());
        auto model = makeModel(all);
        model->start();
        for (const ProviderID id : all) {
            awaitCall(id, 0);
            fakes[id]->fail(0, unreachable(id));
        }
        // Every service keeps its loop, with the back-off of one failure.
        ASSERT_TRUE(pumpUntil([&] { return pauses() == std::vector<double>{120, 240, 360, 600}; }));
        EXPECT_EQ(model->status(ProviderID::claude).error, "Can't reach claude \u2014 check your connection.");

        clock->current = clock->current.addingTimeInterval(40);
        if (c.networkBack) c.networkBack(*model);
        bool first = true;
        for (const ProviderID id : all) {
            const double pause =
                c.networkBack || !first ? RefreshScheduler::networkRetrySeconds : AppModel::autoRefreshPause(id, 1);
            first = false;
            clock->fire(pause);
            awaitCall(id, 1);
            const ProviderSnapshot figures = snapshotOf(id, 0.25, clock->current);
            fakes[id]->succeed(1, figures);
            ASSERT_TRUE(pumpUntil([&] { return model->status(id).snapshot == figures; })) << rawValue(id);
            EXPECT_FALSE(model->status(id).error);
        }
        // Back to the normal pauses.
        ASSERT_TRUE(pumpUntil([&] { return pauses() == std::vector<double>{60, 120, 180, 300}; }));
    }
}

TEST_F(AppModelTest, AServiceThatAnswersAgainBringsTheOtherUnreachableOnesBackSoon) {
    auto model = makeModel({ProviderID::claude, ProviderID::cursor, ProviderID::copilot});
    model->start();
    awaitCall(ProviderID::claude, 0);
    awaitCall(ProviderID::cursor, 0);
    awaitCall(ProviderID::copilot, 0);
    fakes[ProviderID::claude]->fail(0, ProviderError::network("Can't reach claude.ai."));
    fakes[ProviderID::cursor]->fail(0, ProviderError::network("Can't reach cursor.com."));
    // A server's own failure is no sign of the network: it keeps its back-off.
    fakes[ProviderID::copilot]->fail(0, ProviderError::serverError(502));
    ASSERT_TRUE(pumpUntil([&] { return pauses() == std::vector<double>{120, 240, 600}; }));

    clock->fire(120);
    awaitCall(ProviderID::claude, 1);
    fakes[ProviderID::claude]->succeed(1, snapshotOf(ProviderID::claude, 0.1, clock->current));
    // Claude could not be reached and now answers: Cursor is asked again in a moment.
    ASSERT_TRUE(pumpUntil([&] {
        return pauses() == std::vector<double>{RefreshScheduler::networkRetrySeconds, 60, 600};
    }));
    clock->fire(RefreshScheduler::networkRetrySeconds);
    awaitCall(ProviderID::cursor, 1);
    fakes[ProviderID::cursor]->succeed(1, snapshotOf(ProviderID::cursor, 0.1, clock->current));
    ASSERT_TRUE(pumpUntil([&] { return pauses() == std::vector<double>{60, 120, 600}; }));

    // A service that was reachable all along answering says nothing about the others.
    clock->fire(60);
    awaitCall(ProviderID::claude, 2);
    fakes[ProviderID::claude]->succeed(2, snapshotOf(ProviderID::claude, 0.1, clock->current));
    ASSERT_TRUE(pumpUntil([&] { return pauses() == std::vector<double>{60, 120, 600}; }));
}

TEST_F(AppModelTest, APreviewModelReadsNoCacheAndWritesNoTheme) {
    cache(snapshotOf(ProviderID::claude, 0.9, clock->current));
    cache(snapshotOf(ProviderID::cursor, 0.9, clock->current));
    UsageHistory stored;
    stored.record(snapshotOf(ProviderID::claude, 0.9, clock->current), clock->current);
    settings.setValue("usage.history.v1", stored.toJSON());
    settings.setValue("app.theme", "graphite");

    const ProviderSnapshot shown = snapshotOf(ProviderID::claude, 0.25, clock->current);
    auto preview = makeModel({ProviderID::claude}, std::vector<ProviderSnapshot>{shown});
    EXPECT_TRUE(preview->isPreview());
    EXPECT_EQ(preview->status(ProviderID::claude).snapshot, shown);
    EXPECT_FALSE(preview->status(ProviderID::cursor).snapshot);
    EXPECT_TRUE(preview->history().series.empty());
    EXPECT_EQ(preview->theme(), AppTheme::graphite);
    preview->setTheme(AppTheme::aurora);
    EXPECT_EQ(preview->theme(), AppTheme::aurora);
    EXPECT_EQ(settings.value("app.theme"), nlohmann::json("graphite"));

    // The same settings in a normal model: the cache and history are read, the theme saved.
    auto model = makeModel({ProviderID::claude});
    EXPECT_FALSE(model->isPreview());
    EXPECT_TRUE(model->status(ProviderID::cursor).snapshot);
    EXPECT_EQ(model->history(), stored);
    int themeChanges = 0;
    QObject::connect(model.get(), &AppModel::themeChanged, [&] { ++themeChanges; });
    model->setTheme(AppTheme::aurora);
    EXPECT_EQ(settings.value("app.theme"), nlohmann::json("aurora"));
    EXPECT_EQ(themeChanges, 1);
}

TEST_F(AppModelTest, DisconnectForgetsExactlyOneService) {
    const auto cookie = [](const char* name, const char* domain) {
        Cookie c;
        c.name = name;
        c.value = "v";
        c.domain = domain;
        return c;
    };
    ASSERT_TRUE(CookiesFile::write(folder.path() / "cookies.txt", {cookie("sessionKey", ".claude.ai"),
                                                                   cookie("WorkosCursorSessionToken", "cursor.com")}));
    cookies.reload();
    for (const ProviderID id : {ProviderID::claude, ProviderID::copilot, ProviderID::cursor}) {
        cache(snapshotOf(id, 0.5, clock->current));
    }
    UsageHistory history;
    history.record(snapshotOf(ProviderID::claude, 0.5, clock->current), clock->current);
    history.record(snapshotOf(ProviderID::cursor, 0.5, clock->current), clock->current);
    settings.setValue("usage.history.v1", history.toJSON());

    auto model = makeModel({ProviderID::claude, ProviderID::copilot, ProviderID::cursor});
    model->scheduleAutoRefresh(ProviderID::claude);
    model->scheduleAutoRefresh(ProviderID::cursor);

    bool done = false;
    model->disconnect(ProviderID::claude, [&] { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));

    EXPECT_FALSE(model->status(ProviderID::claude).snapshot);
    ASSERT_TRUE(model->flushSaves());
    EXPECT_FALSE(settings.value(SnapshotCache::key(ProviderID::claude)));
    EXPECT_TRUE(model->history().samples(ProviderID::claude, "Weekly").empty());
    EXPECT_EQ(pauses(), std::vector<double>{120});  // cursor's loop only
    const std::vector<Cookie> left = CookiesFile::read(folder.path() / "cookies.txt");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].name, "WorkosCursorSessionToken");
    // Everything of the other services stays, and the keyring is not asked.
    EXPECT_TRUE(model->status(ProviderID::cursor).snapshot);
    EXPECT_TRUE(settings.value(SnapshotCache::key(ProviderID::cursor)));
    EXPECT_EQ(model->history().samples(ProviderID::cursor, "Weekly").size(), 1u);
    EXPECT_TRUE(removedKeys.empty());
    // The browser profile is the session's real home; cookies.txt only mirrors it.
    EXPECT_EQ(clearedProfiles, std::vector<ProviderID>{ProviderID::claude});

    // Copilot's credential is the keyring token, removed off the main thread.
    done = false;
    model->disconnect(ProviderID::copilot, [&] { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    {
        std::lock_guard lock(removalMutex);
        EXPECT_EQ(removedKeys, std::vector<std::string>{"github.pat"});
        EXPECT_NE(removalThread, std::this_thread::get_id());
    }
    EXPECT_FALSE(model->status(ProviderID::copilot).snapshot);
    ASSERT_TRUE(model->flushSaves());
    EXPECT_FALSE(settings.value(SnapshotCache::key(ProviderID::copilot)));
    EXPECT_EQ(CookiesFile::read(folder.path() / "cookies.txt").size(), 1u);
    EXPECT_EQ(clearedProfiles, std::vector<ProviderID>{ProviderID::claude});  // Copilot has none
}

TEST_F(AppModelTest, ARefreshUnderWayDoesNotBringADisconnectedServiceBack) {
    auto model = makeModel({ProviderID::cursor});
    bool refreshed = false;
    model->refresh(ProviderID::cursor, [&] { refreshed = true; });
    awaitCall(ProviderID::cursor, 0);
    // The answer may already be queued when the user disconnects.
    fakes[ProviderID::cursor]->succeed(0, snapshotOf(ProviderID::cursor, 0.5, clock->current));
    model->disconnect(ProviderID::cursor);
    ASSERT_TRUE(pumpUntil([&] { return refreshed; }));

    EXPECT_FALSE(model->status(ProviderID::cursor).snapshot);
    EXPECT_FALSE(model->status(ProviderID::cursor).isLoading);
    ASSERT_TRUE(model->flushSaves());
    EXPECT_FALSE(settings.value(SnapshotCache::key(ProviderID::cursor)));
    EXPECT_TRUE(model->history().series.empty());
}

TEST_F(AppModelTest, ADisconnectDropsWhatBeganBeforeItAndNothingThatBeganAfter) {
    auto model = makeModel({ProviderID::cursor});
    bool first = false;
    model->refresh(ProviderID::cursor, [&] { first = true; });
    awaitCall(ProviderID::cursor, 0);
    model->disconnect(ProviderID::cursor);
    // Signed in again at once: this refresh belongs to the new account.
    bool second = false;
    model->refresh(ProviderID::cursor, [&] { second = true; });
    awaitCall(ProviderID::cursor, 1);
    fakes[ProviderID::cursor]->succeed(1, snapshotOf(ProviderID::cursor, 0.7, clock->current));
    ASSERT_TRUE(pumpUntil([&] { return second; }));
    // The old account's refresh, stopped by the disconnect, ends without changing anything.
    fakes[ProviderID::cursor]->succeed(0, snapshotOf(ProviderID::cursor, 0.1, clock->current));
    ASSERT_TRUE(pumpUntil([&] { return first; }));
    EXPECT_EQ(fakes[ProviderID::cursor]->cancelled(), 1);

    ASSERT_TRUE(model->status(ProviderID::cursor).snapshot);
    EXPECT_EQ(model->status(ProviderID::cursor).snapshot->windows[0].usedFraction, 0.7);
}

TEST_F(AppModelTest, AHeldSettingsLockDelaysTheThemeAndPinSavesNeverThePanel) {
    auto model = makeModel({ProviderID::cursor});
    ASSERT_TRUE(model->flushSaves());
    // Another process holds the settings (flock: a second open description counts as
    // another holder).
    const int holder = ::open((settings.file().string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    std::ofstream(settings.file()) << R"({"signin.pinned.v1":{"claude":"claude-code"}})";

    int themeChanges = 0;
    QObject::connect(model.get(), &AppModel::themeChanged, [&] { ++themeChanges; });
    model->setTheme(AppTheme::graphite);
    model->setPinnedSource(ProviderID::cursor, SignInSourceKind::storedSession);
    // Shown at once, while the file is still the holder's.
    EXPECT_EQ(themeChanges, 1);
    EXPECT_EQ(model->theme(), AppTheme::graphite);
    EXPECT_EQ(model->pinnedSource(ProviderID::cursor), SignInSourceKind::storedSession);
    EXPECT_EQ(test::fileText(settings.file()), R"({"signin.pinned.v1":{"claude":"claude-code"}})");
    // The refresh the pin asked for runs meanwhile.
    awaitCall(ProviderID::cursor, 0);

    // Let go: both are written, beside the pin the holder wrote.
    ::close(holder);
    ASSERT_TRUE(model->flushSaves());
    const SettingsStore onDisk(settings.file());
    EXPECT_EQ(onDisk.value("app.theme"), nlohmann::json("graphite"));
    EXPECT_EQ(onDisk.value("signin.pinned.v1"),
              nlohmann::json::parse(R"({"claude":"claude-code","cursor":"session"})"));
}

TEST_F(AppModelTest, ConnectAsksForSignInThenRefreshesAndLoops) {
    auto model = makeModel({ProviderID::claude, ProviderID::copilot});
    model->connect(ProviderID::claude);  // no presenter installed: nothing happens

    std::vector<ProviderID> asked;
    SignInCompletion completion;
    model->setPresentSignIn([&](ProviderID id, SignInCompletion finished) {
        asked.push_back(id);
        completion = std::move(finished);
    });
    model->connect(ProviderID::copilot);  // pasted token, never a sign-in window
    EXPECT_TRUE(asked.empty());

    model->connect(ProviderID::claude);
    ASSERT_EQ(asked, std::vector<ProviderID>{ProviderID::claude});
    EXPECT_EQ(fakes[ProviderID::claude]->calls(), 0);
    EXPECT_TRUE(pauses().empty());

    completion(std::nullopt);
    awaitCall(ProviderID::claude, 0);
    // Even a failed sign-in starts the loop.
    fakes[ProviderID::claude]->fail(0, ProviderError::authRequired("Sign in to Claude."));
    ASSERT_TRUE(pumpUntil([&] { return pauses() == std::vector<double>{120}; }));
    EXPECT_TRUE(model->status(ProviderID::claude).errorIsAuth);

    // A window that finishes after the model is gone reaches nothing.
    model.reset();
    completion(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(fakes[ProviderID::claude]->calls(), 1);
}

TEST_F(AppModelTest, NothingThatFinishesAfterADisconnectBringsTheServiceBack) {
    auto model = makeModel({ProviderID::claude, ProviderID::copilot});
    std::vector<SignInCompletion> windows;
    model->setPresentSignIn([&](ProviderID, SignInCompletion finished) { windows.push_back(std::move(finished)); });

    // The refresh that follows a sign-in is under way when the user disconnects.
    model->connect(ProviderID::claude);
    ASSERT_EQ(windows.size(), 1u);
    windows[0](std::nullopt);
    awaitCall(ProviderID::claude, 0);
    bool done = false;
    model->disconnect(ProviderID::claude, [&] { done = true; });
    fakes[ProviderID::claude]->succeed(0, snapshotOf(ProviderID::claude, 0.5, clock->current));
    ASSERT_TRUE(pumpUntil([&] { return done; }));

    // A sign-in window open at the disconnect is ended first; its close comes later.
    holdProfileClearing = true;
    model->connect(ProviderID::claude);
    ASSERT_EQ(windows.size(), 2u);
    done = false;
    model->disconnect(ProviderID::claude, [&] { done = true; });
    EXPECT_EQ(clearedProfiles, (std::vector<ProviderID>{ProviderID::claude, ProviderID::claude}));
    EXPECT_FALSE(done);
    windows[1](std::nullopt);
    heldClearing();
    ASSERT_TRUE(pumpUntil([&] { return done; }));

    // A token save still running when the user disconnects.
    {
        std::lock_guard lock(removalMutex);
        saveGateOpen = false;
    }
    model->saveGitHubToken("ghp_late");
    done = false;
    model->disconnect(ProviderID::copilot, [&] { done = true; });
    openSaveGate();
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    QCoreApplication::processEvents();

    {
        std::lock_guard lock(removalMutex);
        EXPECT_EQ(removedKeys, (std::vector<std::string>{"saved ghp_late", "github.pat"}));
    }
    EXPECT_EQ(fakes[ProviderID::claude]->calls(), 1);
    EXPECT_EQ(fakes[ProviderID::copilot]->calls(), 0);
    EXPECT_TRUE(pauses().empty());
    EXPECT_FALSE(model->status(ProviderID::claude).snapshot);
    EXPECT_FALSE(model->status(ProviderID::claude).error);
}

TEST_F(AppModelTest, ASignInWindowThatCannotOpenSaysWhyOnTheCard) {
    auto model = makeModel({ProviderID::cursor});
    SignInCompletion completion;
    model->setPresentSignIn([&](ProviderID, SignInCompletion finished) { completion = std::move(finished); });
    model->connect(ProviderID::cursor);
    completion("the sign-in helper is not installed (/usr/bin/tallyglass-signin is missing). Reinstall tallyglass");
    ASSERT_TRUE(pumpUntil([&] { return model->status(ProviderID::cursor).error.has_value(); }));
    EXPECT_EQ(*model->status(ProviderID::cursor).error,
              "The sign-in window could not open: the sign-in helper is not installed "
              "(/usr/bin/tallyglass-signin is missing). Reinstall tallyglass.");
    EXPECT_FALSE(model->status(ProviderID::cursor).errorIsAuth);
    // Nothing to refresh with: no request, no loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(fakes[ProviderID::cursor]->calls(), 0);
    EXPECT_TRUE(pauses().empty());
}

TEST_F(AppModelTest, DestroyingTheModelStopsItsLoopsAndRefreshes) {
    auto model = makeModel({ProviderID::claude, ProviderID::cursor});
    bool finished = false;
    model->refresh(ProviderID::claude, [&] { finished = true; });
    model->scheduleAutoRefresh(ProviderID::cursor);
    awaitCall(ProviderID::claude, 0);

    model.reset();
    EXPECT_EQ(fakes[ProviderID::claude]->cancelled(), 1);
    EXPECT_TRUE(clock->pendingPauses().empty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
}

}  // namespace
}  // namespace tallyglass
