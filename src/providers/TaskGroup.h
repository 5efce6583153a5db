#pragma once

#include "model/CancellationError.h"

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace tallyglass {

// Parallel child requests of one refresh. Each child runs on its own thread with a stop
// token that fires when the parent's does or when the group ends. Leaving the group's
// scope — normally or by an exception such as a failed mandatory request — stops the
// children that are still running and joins them, so no thread outlives the refresh.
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

    explicit TaskGroup(std::stop_token parent)
        : parentCallback_(std::in_place, parent, [this] { stop_.request_stop(); }) {}

    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    ~TaskGroup() {
        stop_.request_stop();
        for (std::thread& t : threads_) t.join();
    }

    // Starts work(stop_token) on a new thread.
    template <class F>
    auto spawn(F work) -> Child<std::invoke_result_t<F, std::stop_token>> {
        using R = std::invoke_result_t<F, std::stop_token>;
        std::packaged_task<R(std::stop_token)> task(std::move(work));
        Child<R> child(task.get_future());
        threads_.emplace_back(std::move(task), stop_.get_token());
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

    std::stop_source stop_;
    std::vector<std::thread> threads_;
    // Declared last so it is destroyed first: no parent stop reaches a dying group.
    std::optional<std::stop_callback<std::function<void()>>> parentCallback_;
};

}  // namespace tallyglass
