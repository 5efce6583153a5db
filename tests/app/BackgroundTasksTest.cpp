// Work leaves the UI thread and its result comes back to the receiver on the UI thread —
// unless the receiver is gone, even when the work ignores its stop request and outlives
// the receiver.

#include "ModelTestKit.h"

#include "app/base/BackgroundTasks.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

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

// Goes with a result call, whether that call ran or was dropped: once every witness is
// gone, no result can still arrive.
struct DropWitness {
    explicit DropWitness(std::shared_ptr<std::atomic<int>> gone) : gone(std::move(gone)) {}
    ~DropWitness() { ++*gone; }
    std::shared_ptr<std::atomic<int>> gone;
};

TEST(BackgroundTasksTest, WorkThatOutlivesItsReceiverReachesNothing) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto firstDone = std::make_shared<std::atomic<bool>>(false);
    auto delivered = std::make_shared<std::atomic<int>>(0);
    auto gone = std::make_shared<std::atomic<int>>(0);
    auto result = [delivered, gone] {
        return [delivered, witness = std::make_shared<DropWitness>(gone)] { ++*delivered; };
    };

    {
        Receiver receiver;
        // Done before the receiver goes: its result is on its way to the receiver ...
        receiver.tasks.start([firstDone, result](BackgroundTasks::ID, std::stop_token) -> std::function<void()> {
            *firstDone = true;
            return result();
        });
        // ... and one that ignores the stop request and finishes after.
        receiver.tasks.start([release, result](BackgroundTasks::ID, std::stop_token) -> std::function<void()> {
            while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return result();
        });
        // Waiting without running events, so nothing can be delivered yet.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!*firstDone && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(*firstDone);
    }  // the stubborn worker is left to finish on its own here

    *release = true;
    ASSERT_TRUE(test::pumpUntil([&] { return gone->load() == 2; }));
    EXPECT_EQ(*delivered, 0);
}

}  // namespace
}  // namespace tallyglass
