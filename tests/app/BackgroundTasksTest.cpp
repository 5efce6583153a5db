// Work leaves the UI thread and its result comes back to the receiver on the UI thread —
// unless the receiver is gone, even when the work ignores its stop request and outlives
// the receiver.

#include "ModelTestKit.h"

#include "app/BackgroundTasks.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace tallyglass {
namespace {

// A receiver keeps its tasks as its last member.
struct Receiver : QObject {
    BackgroundTasks tasks{this, std::chrono::milliseconds(20)};
};

TEST(BackgroundTasksTest, DeliversOnTheReceiversThread) {
    Receiver receiver;
    std::optional<std::thread::id> workedOn;
    std::optional<std::thread::id> deliveredOn;
    receiver.tasks.run([](std::stop_token) { return std::this_thread::get_id(); },
                       [&](std::thread::id worker) {
                           workedOn = worker;
                           deliveredOn = std::this_thread::get_id();
                       });
    ASSERT_TRUE(test::pumpUntil([&] { return deliveredOn.has_value(); }));
    EXPECT_NE(*workedOn, std::this_thread::get_id());
    EXPECT_EQ(*deliveredOn, std::this_thread::get_id());
}

TEST(BackgroundTasksTest, WorkThatOutlivesItsReceiverReachesNothing) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto delivered = std::make_shared<int>(0);

    {
        Receiver receiver;
        // Done before the receiver goes: its result is queued for the receiver ...
        receiver.tasks.run([](std::stop_token) { return 1; }, [delivered](int) { ++*delivered; });
        // ... and one that ignores the stop request and finishes after.
        receiver.tasks.run(
            [release, finished](std::stop_token) {
                while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                *finished = true;
                return 2;
            },
            [delivered](int) { ++*delivered; });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }  // the stubborn worker is left to finish on its own here

    *release = true;
    ASSERT_TRUE(test::pumpUntil([&] { return finished->load(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(*delivered, 0);
}

}  // namespace
}  // namespace tallyglass
