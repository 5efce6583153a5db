#include "ModelTestKit.h"

#include "app/refresh/SystemRefreshClock.h"

#include <gtest/gtest.h>

#include <memory>

namespace tallyglass {
namespace {

TEST(SystemRefreshClockTest, AlarmsFireOnTheEventLoopUnlessCancelled) {
    SystemRefreshClock clock;
    bool cancelledFired = false;
    int fired = 0;
    std::unique_ptr<RefreshClock::Alarm> later;

    // Due first, but cancelled: it must stay silent even though its time passes.
    auto cancelled = clock.sleep(0, [&] { cancelledFired = true; });
    cancelled.reset();
    // A loop replaces its alarm from inside the wake-up; that must be safe.
    later = clock.sleep(0.02, [&] {
        ++fired;
        later = clock.sleep(3600, [&] { ++fired; });
    });

    ASSERT_TRUE(test::pumpUntil([&] { return fired == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(cancelledFired);
    later.reset();
    EXPECT_LE(std::abs(clock.now().timeIntervalSince(Date::now())), 1.0);
}

}  // namespace
}  // namespace tallyglass
