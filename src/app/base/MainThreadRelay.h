#pragma once

#include <QObject>

#include <functional>
#include <mutex>

namespace tallyglass {

// Carries results from worker threads back to one object on the main thread. Workers may
// outlive that object (a refresh that ignores its stop request), so they never hold it:
// they post through the relay, and the object closes the relay first thing in its
// destructor. A call posted before that is queued as an event of the object, and Qt
// drops an object's pending events when it is destroyed; a call posted after it is
// dropped here. Either way no worker ever reaches a destroyed object.
class MainThreadRelay {
public:
    explicit MainThreadRelay(QObject* target) : target_(target) {}

    MainThreadRelay(const MainThreadRelay&) = delete;
    MainThreadRelay& operator=(const MainThreadRelay&) = delete;

    // Thread-safe. Runs `call` on the target's thread, later, while the target exists.
    void post(std::function<void()> call);
    // Called on the target's thread before it is destroyed; later posts do nothing.
    void close();

private:
    std::mutex mutex_;
    QObject* target_;
};

}  // namespace tallyglass
