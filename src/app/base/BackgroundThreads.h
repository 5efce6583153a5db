#pragma once

#include "model/WorkerPool.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>

namespace tallyglass {

// The workers of the app model: one per refresh (and per keyring call), started and
// reaped on the main thread, each on a thread of the worker pool with a stop source of
// its own. A worker reports back through a MainThreadRelay and the owner then reaps it.
//
// Destruction requests a stop on every worker still running, waits a moment for them to
// end, and leaves any that do not to end on their own: the HTTP client ends a stopped
// transfer at once, but a hung call must not freeze the program on its way out. Such a
// worker holds only shared state (its adapter, the relay), never its owner.
class BackgroundThreads {
public:
    using ID = std::uint64_t;

    explicit BackgroundThreads(std::chrono::milliseconds shutdownGrace = std::chrono::seconds(2),
                               WorkerPool& pool = WorkerPool::shared())
        : shutdownGrace_(shutdownGrace), pool_(pool) {}
    ~BackgroundThreads();

    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;

    // Runs work(id, stop) on a thread of the pool; `id` is the one returned here.
    ID start(std::function<void(ID, std::stop_token)> work);
    // Asks a worker to stop; nothing happens for one that was already reaped.
    void requestStop(ID id);
    // The worker's stop source, to link it to another stop request.
    std::stop_source stopSource(ID id);
    // Forgets a worker whose work has returned (it has reported its result).
    void reap(ID id);

private:
    struct Running {
        std::mutex mutex;
        std::condition_variable ended;
        int count = 0;
    };

    std::chrono::milliseconds shutdownGrace_;
    WorkerPool& pool_;
    std::shared_ptr<Running> running_ = std::make_shared<Running>();
    std::map<ID, std::stop_source> workers_;
    ID next_ = 1;
};

}  // namespace tallyglass
