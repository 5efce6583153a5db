// The notifier on a real app model driven by scripted answers: what the user sees, in
// order, as a service's figures move; a restart; the switch; sign-outs.

#include "ModelTestKit.h"
#include "support/ModelKit.h"

#include "app/AppModel.h"
#include "app/notify/NotificationMemory.h"
#include "app/notify/NotificationRules.h"
#include "app/notify/UsageNotifier.h"
#include "app/store/SnapshotCache.h"
#include "auth/CookieStore.h"
#include "model/DateTexts.h"
#include "model/ProviderError.h"

#include <gtest/gtest.h>

#include <iostream>
#include <stdexcept>

namespace tallyglass {
namespace {

using test::pumpUntil;
using test::ScriptedProvider;

class UsageNotifierTest : public ::testing::Test {
protected:
    void SetUp() override { DateTexts::setOverrides({"en_US", "UTC"}); }
    void TearDown() override { DateTexts::setOverrides({}); }

    // A model with a scripted Claude adapter and a notifier that records what it sends.
    // A second call is a restart: a new model and notifier on the same settings.
    void launch() {
        notifier.reset();
        model.reset();
        claude = std::make_shared<ScriptedProvider>(ProviderID::claude);
        calls = 0;
        ProviderTable table;
        table[ProviderID::claude] = claude;
        model =
            std::make_unique<AppModel>(std::nullopt, settings, cookies, std::move(table), clock, test::quietStores());
        notifier = std::make_unique<UsageNotifier>(
            *model, settings, [this](const UsageNotification& n) { sent.push_back(n.summary + ": " + n.body); });
    }

    // One refresh of Claude that answers `outcome`, with the clock moved on `minutes` first.
    void refresh(double minutes, const std::function<void(ScriptedProvider&, int)>& outcome) {
        clock->current = clock->current.addingTimeInterval(minutes * 60);
        bool done = false;
        model->refresh(ProviderID::claude, [&] { done = true; });
        ASSERT_TRUE(pumpUntil([&] { return claude->calls() > calls; }));
        outcome(*claude, calls++);
        ASSERT_TRUE(pumpUntil([&] { return done; }));
    }
    void answer(double minutes, double used, Date resetsAt) {
        refresh(minutes, [&](ScriptedProvider& fake, int call) {
            ProviderSnapshot snapshot = test::snapshotOf(ProviderID::claude, used, clock->current, "Current session");
            snapshot.windows[0].resetsAt = resetsAt;
            fake.succeed(call, snapshot);
        });
    }
    void signedOut(double minutes) {
        refresh(minutes, [](ScriptedProvider& fake, int call) {
            fake.fail(call, ProviderError::authRequired("Claude session expired."));
        });
    }

    test::TempFolder folder;
    SettingsStore settings{folder.path() / "settings.json"};
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    CookieStore cookies{folder.path() / "cookies.txt", nullptr};
    std::shared_ptr<ScriptedProvider> claude;
    int calls = 0;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<UsageNotifier> notifier;
    std::vector<std::string> sent;
};

// 60 % → 85 % → 85 % → 100 % → reset → 30 %, twenty minutes apart.
TEST_F(UsageNotifierTest, AUserVisibleSequenceWarnsOncePerStep) {
    launch();
    const Date reset = clock->current.addingTimeInterval(5 * 3'600);
    const Date nextReset = reset.addingTimeInterval(5 * 3'600);
    answer(0, 0.60, reset);
    EXPECT_TRUE(sent.empty());
    answer(20, 0.85, reset);
    answer(20, 0.85, reset);  // by now the pace also runs it out before the reset: already told
    answer(20, 1.00, reset);
    answer(4 * 60, 0.00, nextReset);
    answer(20, 0.30, nextReset);
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "Claude \u00b7 Current session: 15% left, resets in 4h 40m",
                        "Claude \u00b7 Current session: Limit reached, resets in 4h 0m",
                    }));
    for (const std::string& line : sent) std::cout << "[notification] " << line << '\n';

    // Critical again in the new period: warned again.
    answer(20, 0.90, nextReset);
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent.back(), "Claude \u00b7 Current session: 10% left, resets in 4h 20m");
}

TEST_F(UsageNotifierTest, ARestartNeitherRepeatsNorForgetsAndACriticalLaunchWarnsOnce) {
    const Date reset = clock->current.addingTimeInterval(5 * 3'600);
    // Already critical in the cache of an earlier run that never warned: the launch warns once.
    ProviderSnapshot cached = test::snapshotOf(ProviderID::claude, 0.9, clock->current, "Current session");
    cached.windows[0].resetsAt = reset;
    SnapshotCache::save(settings, ProviderID::claude, cached);
    launch();
    answer(5, 0.9, reset);
    ASSERT_EQ(sent.size(), 1u);

    launch();
    answer(5, 0.92, reset);
    answer(5, 0.92, reset);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(settings.value(NotificationMemory::settingsKey));
}

TEST_F(UsageNotifierTest, SwitchedOffItIsSilentAndTheChoiceIsKept) {
    launch();
    EXPECT_TRUE(notifier->isEnabled());
    notifier->setEnabled(false);
    const Date reset = clock->current.addingTimeInterval(5 * 3'600);
    answer(0, 0.95, reset);
    signedOut(5);
    EXPECT_TRUE(sent.empty());

    launch();
    EXPECT_FALSE(notifier->isEnabled());
    notifier->setEnabled(true);
    launch();
    EXPECT_TRUE(notifier->isEnabled());
    // Corrupt settings read as on.
    settings.setValue(UsageNotifier::enabledKey, "yes");
    launch();
    EXPECT_TRUE(notifier->isEnabled());
}

TEST_F(UsageNotifierTest, SignOutWarnsOnlyWhenAnEarlierRefreshSucceeded) {
    launch();
    signedOut(0);  // never signed in: nothing to warn about
    EXPECT_TRUE(sent.empty());

    answer(5, 0.2, clock->current.addingTimeInterval(86'400));
    signedOut(5);
    signedOut(5);
    EXPECT_EQ(sent, (std::vector<std::string>{"Claude: Signed out \u2014 open tallyglass to sign in again"}));
}

// A start with three windows at their limit (cached, then confirmed by the first
// refreshes): one summary bubble of normal urgency, not three critical ones that never
// expire. Afterwards each warning goes out on its own again.
TEST_F(UsageNotifierTest, TheFirstStartsWarningsGoOutAsOneSummaryOfNormalUrgency) {
    const std::vector<ProviderID> services{ProviderID::claude, ProviderID::cursor, ProviderID::openai};
    for (const ProviderID id : services) {
        SnapshotCache::save(settings, id, test::snapshotOf(id, id == ProviderID::cursor ? 0.95 : 1.0, clock->current));
    }
    std::map<ProviderID, std::shared_ptr<ScriptedProvider>> fakes;
    model = std::make_unique<AppModel>(std::nullopt, settings, cookies, test::scriptedTable(services, fakes), clock,
                                       test::quietStores());
    std::vector<UsageNotification> delivered;
    notifier =
        std::make_unique<UsageNotifier>(*model, settings, [&](const UsageNotification& n) { delivered.push_back(n); });

    notifier->hold();
    bool started = false;
    model->start([&] {
        notifier->release();
        started = true;
    });
    for (const ProviderID id : services) {
        ASSERT_TRUE(pumpUntil([&] { return fakes[id]->calls() > 0; }));
        fakes[id]->succeed(0, test::snapshotOf(id, id == ProviderID::cursor ? 0.95 : 1.0, clock->current));
    }
    ASSERT_TRUE(pumpUntil([&] { return started; }));
    ASSERT_EQ(delivered.size(), 1u);
    const UsageNotification& summary = delivered.front();
    EXPECT_FALSE(summary.isCritical);
    EXPECT_EQ(summary.summary, "tallyglass \u00b7 3 warnings");
    EXPECT_EQ(summary.body,
              "Claude \u00b7 Weekly: Limit reached\n"
              "ChatGPT \u00b7 Weekly: Limit reached\n"
              "Cursor \u00b7 Weekly: 5% left");
    EXPECT_EQ(summary.provider, ProviderID::claude);

    // Running: a new warning is its own notification, with its own urgency.
    clock->current = clock->current.addingTimeInterval(600);
    bool done = false;
    model->refresh(ProviderID::cursor, [&] { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return fakes[ProviderID::cursor]->calls() > 1; }));
    fakes[ProviderID::cursor]->succeed(1, test::snapshotOf(ProviderID::cursor, 1.0, clock->current));
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_TRUE(delivered.back().isCritical);
    EXPECT_EQ(delivered.back().summary, "Cursor \u00b7 Weekly");
}

TEST(NotificationRulesGathered, OneKeepsItsWordsSeveralAreSummedUpAndNoneIsCritical) {
    const auto warning = [](ProviderID id, UsageNotificationKind kind, std::string text) {
        return UsageNotification{.kind = kind,
                                 .provider = id,
                                 .key = std::string(rawValue(id)),
                                 .summary = std::string(displayName(id)),
                                 .body = std::move(text),
                                 .isCritical = kind == UsageNotificationKind::limitReached};
    };
    EXPECT_FALSE(NotificationRules::gathered({}));

    const auto one = NotificationRules::gathered(
        {warning(ProviderID::cursor, UsageNotificationKind::limitReached, "Limit reached")});
    ASSERT_TRUE(one);
    EXPECT_EQ(one->summary, "Cursor");
    EXPECT_EQ(one->body, "Limit reached");
    EXPECT_EQ(one->key, "cursor");
    EXPECT_FALSE(one->isCritical);

    // Sign-outs of one service keep the "Sign in" button; mixed with others they do not.
    const auto signOuts =
        NotificationRules::gathered({warning(ProviderID::claude, UsageNotificationKind::signedOut, "Signed out"),
                                     warning(ProviderID::claude, UsageNotificationKind::signedOut, "Signed out")});
    EXPECT_EQ(signOuts->kind, UsageNotificationKind::signedOut);
    const auto mixed =
        NotificationRules::gathered({warning(ProviderID::claude, UsageNotificationKind::signedOut, "Signed out"),
                                     warning(ProviderID::cursor, UsageNotificationKind::runningLow, "9% left")});
    EXPECT_EQ(mixed->kind, UsageNotificationKind::runningLow);
    EXPECT_EQ(mixed->provider, ProviderID::cursor) << "the most urgent first";
    EXPECT_EQ(mixed->body, "Cursor: 9% left\nClaude: Signed out");
}

}  // namespace
}  // namespace tallyglass
