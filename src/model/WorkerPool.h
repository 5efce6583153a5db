#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace tallyglass {

// The threads every piece of work off the UI thread runs on: the app's workers (a
// refresh, a keyring call, a browser scan) and a refresh's parallel child requests
// alike. A thread whose work has ended waits a while for the next piece instead of
// ending, so the work of one refresh round reuses threads (and their allocator arenas)
// rather than starting a fresh one each time.
//
// Work is never queued: when no thread is idle, a new one starts. Work here waits on
// other work (a refresh waits for its child requests), and with a fixed number of
// threads waiting parents could take them all while their children wait in the queue
// for ever; one service's children would also wait behind another's. The number of
// threads is bounded by the program's shape (one refresh per service, a few children
// each), not by the pool.
//
// Plain C++ so that every layer can use it; the layers below the app core never see Qt.
class WorkerPool {
public:
    static constexpr std::chrono::milliseconds defaultIdleTimeout{30'000};

    explicit WorkerPool(std::chrono::milliseconds idleTimeout = defaultIdleTimeout);
    // Idle threads end; running work is not waited for (it may be a call that never
    // returns) and its thread ends after it. Work must hold only shared state.
    ~WorkerPool();

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The program's one pool; it lives until the process ends.
    static WorkerPool& shared();

    // Runs `work` on an idle thread, or on a new one at once. `work` must not throw.
    // Throws std::system_error when no thread can be started.
    void run(std::function<void()> work);

    // How many threads exist, and how many of them wait for work.
    std::size_t threads() const;
    std::size_t idleThreads() const;

private:
    struct State;
    static void serve(const std::shared_ptr<State>& state, std::function<void()> work);

    std::shared_ptr<State> state_;
};

}  // namespace tallyglass
