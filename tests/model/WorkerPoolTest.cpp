// The pool keeps a thread whose work has ended for the next work, and lets it go once it
// has been idle for the pool's timeout.

#include "model/WorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace tallyglass {
namespace {

using namespace std::chrono_literals;

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::thread::id threadOf(WorkerPool& pool) {
    std::promise<std::thread::id> ran;
    pool.run([&ran] { ran.set_value(std::this_thread::get_id()); });
    auto id = ran.get_future();
    EXPECT_EQ(id.wait_for(10s), std::future_status::ready);
    return id.get();
}

TEST(WorkerPool, AThreadWhoseWorkEndedTakesTheNextWork) {
    WorkerPool pool;
    const std::thread::id first = threadOf(pool);
    ASSERT_TRUE(waitFor([&] { return pool.idleThreads() == 1; }));
    EXPECT_EQ(threadOf(pool), first);
    ASSERT_TRUE(waitFor([&] { return pool.idleThreads() == 1; }));
    EXPECT_EQ(pool.threads(), 1u);
}

TEST(WorkerPool, AnIdleThreadEndsAfterTheTimeout) {
    WorkerPool pool(20ms);
    threadOf(pool);
    EXPECT_TRUE(waitFor([&] { return pool.threads() == 0; }));
    // Work after that gets a thread again.
    threadOf(pool);
}

}  // namespace
}  // namespace tallyglass
