#pragma once

#include "model/Date.h"

#include <functional>
#include <memory>

namespace tallyglass {

// The time source of the app model: the current date for statuses and history, and the
// pauses of the automatic-refresh loops. The program uses SystemRefreshClock; tests use
// a clock they advance by hand, so a loop's pauses are checked without waiting minutes.
class RefreshClock {
public:
    // A pending wake-up. Destroying it cancels it; that is also allowed from inside its
    // own callback (a loop replaces its alarm while handling the previous one).
    class Alarm {
    public:
        virtual ~Alarm() = default;
    };

    virtual ~RefreshClock() = default;

    virtual Date now() const = 0;
    // Calls `wake` once, on the calling (main) thread's event loop, after `seconds`.
    virtual std::unique_ptr<Alarm> sleep(double seconds, std::function<void()> wake) = 0;
};

}  // namespace tallyglass
