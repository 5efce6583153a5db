#pragma once

#include "app/refresh/RefreshClock.h"

namespace tallyglass {

// The wall clock for dates, and pauses measured on CLOCK_BOOTTIME, which keeps counting
// while the computer is suspended: a loop due during a suspend refreshes right after the
// resume instead of waiting out its whole pause again (Qt's timers use CLOCK_MONOTONIC,
// which stops during a suspend). Needs a Qt event loop on the calling thread.
class SystemRefreshClock final : public RefreshClock {
public:
    Date now() const override;
    std::unique_ptr<Alarm> sleep(double seconds, std::function<void()> wake) override;
};

}  // namespace tallyglass
