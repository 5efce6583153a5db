// The notifier on a real app model driven by scripted answers: what the user sees, in
// order, as a service's figures move; a restart; the switch; sign-outs.

#include "ModelTestKit.h"
#include "support/ModelKit.h"

#include "app/AppModel.h"
#include "app/notify/NotificationMemory.h"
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

}  // namespace
}  // namespace tallyglass
