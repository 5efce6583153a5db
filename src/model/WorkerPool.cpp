#include "model/WorkerPool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace tallyglass {

struct WorkerPool::State {
    explicit State(std::chrono::milliseconds idleTimeout) : idleTimeout(idleTimeout) {}

    const std::chrono::milliseconds idleTimeout;
    mutable std::mutex mutex;
    std::condition_variable handedOver;
    // Work given to idle threads and not yet taken by one: never more than are idle.
    std::deque<std::function<void()>> handed;
    std::size_t threads = 0;
    std::size_t idle = 0;
    bool closing = false;
};

WorkerPool::WorkerPool(std::chrono::milliseconds idleTimeout) : state_(std::make_shared<State>(idleTimeout)) {}

WorkerPool::~WorkerPool() {
    std::lock_guard lock(state_->mutex);
    state_->closing = true;
    state_->handedOver.notify_all();
}

WorkerPool& WorkerPool::shared() {
    // Never destroyed: a worker may still be running when static objects go at exit.
    static WorkerPool& pool = *new WorkerPool;
    return pool;
}

void WorkerPool::run(std::function<void()> work) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->idle > state_->handed.size()) {
            state_->handed.push_back(std::move(work));
            state_->handedOver.notify_one();
            return;
        }
        ++state_->threads;
    }
    try {
        std::thread(&WorkerPool::serve, state_, std::move(work)).detach();
    } catch (...) {
        std::lock_guard lock(state_->mutex);
        --state_->threads;
        throw;
    }
}

void WorkerPool::serve(const std::shared_ptr<State>& state, std::function<void()> work) {
    for (;;) {
        work();
        // Its captures go now, on this thread, not when the next work replaces it.
        work = nullptr;

        std::unique_lock lock(state->mutex);
        if (!state->closing) {
            ++state->idle;
            state->handedOver.wait_for(lock, state->idleTimeout,
                                       [&] { return !state->handed.empty() || state->closing; });
            --state->idle;
        }
        // Work handed over is taken even while closing: it was accepted.
        if (state->handed.empty()) {
            --state->threads;
            return;
        }
        work = std::move(state->handed.front());
        state->handed.pop_front();
    }
}

std::size_t WorkerPool::threads() const {
    std::lock_guard lock(state_->mutex);
    return state_->threads;
}

std::size_t WorkerPool::idleThreads() const {
    std::lock_guard lock(state_->mutex);
    return state_->idle;
}

}  // namespace tallyglass
