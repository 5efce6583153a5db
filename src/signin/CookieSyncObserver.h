#pragma once

#include <chrono>
#include <optional>

namespace tallyglass {

// Decides which cookie changes start a copy of the jar into cookies.txt: the first one at
// once, then none until 2 seconds after the last copy began. A sign-in sets cookies in
// bursts; the copy when the window closes picks up whatever a burst left behind.
class CookieSyncObserver {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds minimumInterval{2};

    // True when a change at `now` should sync; it then counts as the last sync.
    bool shouldSync(Clock::time_point now);

    std::optional<Clock::time_point> lastSync() const { return lastSync_; }

private:
    std::optional<Clock::time_point> lastSync_;
};

}  // namespace tallyglass
