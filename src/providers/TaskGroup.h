#pragma once

#include "model/CancellationError.h"
#include "model/WorkerPool.h"

#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace tallyglass {

// Parallel child requests of one refresh. Each child runs on a thread of the worker pool
// (at once: the pool never queues, so a child never waits for a thread behind its own
// parent or another service's children) with a stop token that fires when the parent's
// does or when the group ends. Leaving the group's scope — normally or by an exception
// such as a failed mandatory request — stops the children that are still running and
// waits for them, so no child outlives the refresh.
class TaskGroup {
public:
    template <class R>
    class Child {
    public:
        // Waits for the child; returns its value or rethrows its exception.
        R get() { return future_.get(); }

    private:
        friend class TaskGroup;
        explicit Child(std::future<R> future) : future_(std::move(future)) {}
        std::future<R> future_;
    };

    explicit TaskGroup(std::stop_token parent, WorkerPool& pool = WorkerPool::shared())
        : pool_(pool), parentCallback_(std::in_place, parent, [this] { stop_.request_stop(); }) {}

    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    ~TaskGroup() {
        stop_.request_stop();
        std::unique_lock lock(running_->mutex);
        running_->ended.wait(lock, [this] { return running_->count == 0; });
    }

    // Starts work(stop_token) on a thread of the pool.
    template <class F>
    auto spawn(F work) -> Child<std::invoke_result_t<F, std::stop_token>> {
        using R = std::invoke_result_t<F, std::stop_token>;
        auto task = std::make_shared<std::packaged_task<R(std::stop_token)>>(std::move(work));
        Child<R> child(task->get_future());
        {
            std::lock_guard lock(running_->mutex);
            ++running_->count;
        }
        try {
            pool_.run([task, stop = stop_.get_token(), running = running_]() mutable {
                (*task)(stop);
                // The work and what it holds go before the group may end.
                task.reset();
                std::lock_guard lock(running->mutex);
                if (--running->count == 0) running->ended.notify_all();
            });
        } catch (...) {
            std::lock_guard lock(running_->mutex);
            --running_->count;
            throw;
        }
        return child;
    }

    // Starts work(stop_token) on a new thread; its failure (any ProviderError or other
    // error, but not a cancellation) yields an absent value instead.
    template <class F>
    auto spawnOptional(F work) {
        using R = std::invoke_result_t<F, std::stop_token>;
        using Value = typename OptionalValue<R>::type;
        return spawn([work = std::move(work)](std::stop_token stop) -> std::optional<Value> {
            try {
                return work(stop);
            } catch (const CancellationError&) {
                throw;
            } catch (const std::exception&) {
                return std::nullopt;
            }
        });
    }

    std::stop_token stopToken() const { return stop_.get_token(); }

private:
    template <class R>
    struct OptionalValue {
        using type = R;
    };
    template <class R>
    struct OptionalValue<std::optional<R>> {
        using type = R;
    };

    struct Running {
        std::mutex mutex;
        std::condition_variable ended;
        int count = 0;
    };

    WorkerPool& pool_;
    std::stop_source stop_;
    // Shared with the children, which signal through it after the group's last look.
    std::shared_ptr<Running> running_ = std::make_shared<Running>();
    // Declared last so it is destroyed first: no parent stop reaches a dying group.
    std::optional<std::stop_callback<std::function<void()>>> parentCallback_;
};

}  // namespace tallyglass
