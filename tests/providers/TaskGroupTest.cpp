#include "providers/TaskGroup.h"

#include "model/ProviderError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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
    auto failed =
        group.spawnOptional([](std::stop_token) -> std::optional<int> { throw ProviderError::serverError(502); });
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

namespace {

// Parents on one pool, each in a group of children that wait on each other and on a
// stop; the whole scene is shared, so a scene that hangs fails the test and is left
// behind without reaching into a finished test.
struct NestedScene {
    static constexpr int parents = 12;
    static constexpr int childrenEach = 3;

    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable_any changed;
    int childrenRunning = 0;
    int parentsEnded = 0;
    int cancelled = 0;

    // Starts every parent; each child waits until `release` holds or a stop comes.
    static void start(const std::shared_ptr<NestedScene>& scene, std::function<bool(const NestedScene&)> release) {
        for (int p = 0; p < parents; ++p) {
            scene->pool->run([scene, release] {
                int sum = 0;
                try {
                    TaskGroup group(scene->stop.get_token(), *scene->pool);
                    std::vector<TaskGroup::Child<int>> children;
                    for (int c = 0; c < childrenEach; ++c) {
                        children.push_back(group.spawn([scene, release](std::stop_token stop) {
                            std::unique_lock lock(scene->mutex);
                            ++scene->childrenRunning;
                            scene->changed.notify_all();
                            if (!scene->changed.wait(lock, stop, [&] { return release(*scene); })) {
                                throw CancellationError();
                            }
                            return 1;
                        }));
                    }
                    for (auto& child : children) sum += child.get();
                } catch (const CancellationError&) {
                    sum = -1;
                }
                std::lock_guard lock(scene->mutex);
                ++scene->parentsEnded;
                if (sum < 0) ++scene->cancelled;
                scene->changed.notify_all();
            });
        }
    }

    bool waitUntil(std::function<bool()> condition) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), condition);
    }
};

}  // namespace

TEST(TaskGroup, NestedGroupsOnOnePoolNeverWaitForAThread) {
    // Every child must run at once with all the others while every parent waits: a pool
    // that queued children behind waiting parents would never get there.
    auto scene = std::make_shared<NestedScene>();
    NestedScene::start(scene, [](const NestedScene& s) {
        return s.childrenRunning == NestedScene::parents * NestedScene::childrenEach;
    });
    const bool ended = scene->waitUntil([&] { return scene->parentsEnded == NestedScene::parents; });
    if (!ended) scene->stop.request_stop();
    ASSERT_TRUE(ended) << scene->childrenRunning << " children running";
    EXPECT_EQ(scene->cancelled, 0);
}

TEST(TaskGroup, StoppingParentsEndsTheirWaitingChildrenPromptly) {
    auto scene = std::make_shared<NestedScene>();
    NestedScene::start(scene, [](const NestedScene&) { return false; });
    ASSERT_TRUE(
        scene->waitUntil([&] { return scene->childrenRunning == NestedScene::parents * NestedScene::childrenEach; }));

    scene->stop.request_stop();
    ASSERT_TRUE(scene->waitUntil([&] { return scene->parentsEnded == NestedScene::parents; }))
        << scene->parentsEnded << " of " << NestedScene::parents << " parents ended";
    EXPECT_EQ(scene->cancelled, NestedScene::parents);
}
