#pragma once

#include "app/base/BackgroundThreads.h"

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

class QObject;

namespace tallyglass {

class MainThreadRelay;

// The one way this program leaves the UI thread: work runs on a thread of the worker pool
// (model/WorkerPool.h, which a refresh's parallel child requests share) and its result is
// delivered to one receiver object on the UI thread — or dropped, when the receiver is
// gone by then. Refreshes, keyring reads and writes, and the bug report's machine
// description all go through it.
//
// A receiver keeps one of these as its last member, so it is destroyed first: no result
// is delivered from then on, running work is asked to stop and given `shutdownGrace` to
// end, and work that does not end (a D-Bus call to a daemon that never answers) is left
// to finish on its own. Such work must hold only values and shared state, never the
// receiver.
class BackgroundTasks {
public:
    using ID = BackgroundThreads::ID;
    // Runs on the worker; returns the call to make on the receiver's thread (may be
    // empty). The returned call may be dropped on the worker, so it holds only values.
    using Work = std::function<std::function<void()>(ID id, std::stop_token stop)>;

    BackgroundTasks(QObject* receiver, std::chrono::milliseconds shutdownGrace);
    ~BackgroundTasks();

    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    ID start(Work work);

    // start() for work that computes a value: `compute(stop)` on the worker, then
    // `deliver(value)` on the receiver's thread.
    template <class Compute, class Deliver>
    ID run(Compute compute, Deliver deliver) {
        return start([compute = std::move(compute), deliver = std::move(deliver)](
                         ID, std::stop_token stop) mutable -> std::function<void()> {
            auto value = compute(stop);
            return [deliver = std::move(deliver), value = std::move(value)]() mutable { deliver(std::move(value)); };
        });
    }

    void requestStop(ID id) { threads_.requestStop(id); }
    std::stop_source stopSource(ID id) { return threads_.stopSource(id); }

    // Thread-safe: runs `call` on the receiver's thread, later, while the receiver exists.
    void post(std::function<void()> call) const;
    // post() for a callback that may outlive the receiver and these tasks (it holds only
    // shared state).
    using Post = std::function<void(std::function<void()> call)>;
    Post poster() const;

private:
    std::shared_ptr<MainThreadRelay> relay_;
    BackgroundThreads threads_;
};

}  // namespace tallyglass
