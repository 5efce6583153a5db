// cookies.txt rewritten from outside, again and again: a service is refreshed for it at
// most once per its base pause, and the last change is never dropped.

#include "ModelTestKit.h"

#include "app/AppModel.h"
#include "app/refresh/SessionRefreshThrottle.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

TEST(SessionRefreshThrottleTest, AStormOfSessionChangesGivesOneRefreshPerPause) {
    auto clock = std::make_shared<test::ManualClock>();
    std::vector<ProviderID> refreshed;
    SessionRefreshThrottle throttle(clock, [&](ProviderID id) { refreshed.push_back(id); });
    const double pause = AppModel::baseInterval(ProviderID::claude);

    // 50 session changes 0.4 s apart.
    for (int change = 0; change < 50; ++change) {
        throttle.changed(ProviderID::claude);
        clock->current = clock->current.addingTimeInterval(0.4);
    }
    EXPECT_EQ(refreshed, std::vector<ProviderID>{ProviderID::claude});
    // One more comes when the pause since the first has passed, for the changes since.
    const std::vector<double> waiting = clock->pendingPauses();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_NEAR(waiting[0], pause - 0.4, 1e-3);

    // Another service is not held back by this one.
    throttle.changed(ProviderID::cursor);
    EXPECT_EQ(refreshed, (std::vector<ProviderID>{ProviderID::claude, ProviderID::cursor}));

    clock->fire(waiting[0]);
    EXPECT_EQ(refreshed, (std::vector<ProviderID>{ProviderID::claude, ProviderID::cursor, ProviderID::claude}));
    EXPECT_TRUE(clock->pendingPauses().empty());

    // Quiet for a full pause: the next change is taken at once.
    clock->current = clock->current.addingTimeInterval(pause);
    throttle.changed(ProviderID::claude);
    EXPECT_EQ(refreshed.size(), 4u);
}

}  // namespace
}  // namespace tallyglass
