#include "providers/TaskGroup.h"

#include "model/ProviderError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace tallyglass;

namespace {

// Blocks until its stop token fires, then reports a cancellation.
int waitForStop(std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait(lock, stop, [] { return false; });
    throw CancellationError();
}

}  // namespace

TEST(TaskGroup, ChildrenRunInParallelAndReturnValues) {
    TaskGroup group{std::stop_token{}};
    std::atomic<int> arrived{0};
    auto rendezvous = [&](std::stop_token) {
        // Each child waits for the other: both return 7 only if they run at once.
        ++arrived;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (arrived.load() < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return arrived.load() < 2 ? 0 : 7;
    };
    auto a = group.spawn(rendezvous);
    auto b = group.spawn(rendezvous);
    EXPECT_EQ(a.get() + b.get(), 14);
}

TEST(TaskGroup, OptionalChildSwallowsFailuresButNotCancellation) {
    TaskGroup group{std::stop_token{}};
    auto failed = group.spawnOptional([](std::stop_token) -> std::optional<int> {
        throw ProviderError::serverError(502);
    });
    auto nulled = group.spawnOptional([](std::stop_token) { return std::optional<int>{}; });
    auto value = group.spawnOptional([](std::stop_token) { return 3; });
    EXPECT_EQ(failed.get(), std::nullopt);
    EXPECT_EQ(nulled.get(), std::nullopt);
    EXPECT_EQ(value.get(), 3);

    std::stop_source parent;
    TaskGroup cancelled{parent.get_token()};
    auto child = cancelled.spawnOptional([](std::stop_token stop) { return waitForStop(stop); });
    parent.request_stop();
    EXPECT_THROW(child.get(), CancellationError);
}

TEST(TaskGroup, LeavingTheScopeStopsAndJoinsRunningChildren) {
    std::atomic<bool> finished{false};
    try {
        TaskGroup group{std::stop_token{}};
        group.spawn([&](std::stop_token stop) {
            try {
                waitForStop(stop);
            } catch (const CancellationError&) {
                finished = true;
            }
            return 0;
        });
        throw ProviderError::authRequired("gone");
    } catch (const ProviderError&) {
        // By now the group's destructor has stopped and joined the child.
        EXPECT_TRUE(finished.load());
    }
}
