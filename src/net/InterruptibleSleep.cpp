#include "net/InterruptibleSleep.h"

#include "model/CancellationError.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tallyglass {

void interruptibleSleep(double seconds, std::stop_token stop) {
    if (stop.stop_requested()) throw CancellationError();
    if (!(seconds > 0)) return;
    // A server may ask for any Retry-After; clamp it so the conversion to clock ticks
    // (nanoseconds, overflowing after about 292 years) stays defined.
    const std::chrono::duration<double> span(std::min(seconds, 1e9));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(span);

    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    // wait_until with a stop token returns as soon as a stop is requested.
    woken.wait_until(lock, stop, deadline, [] { return false; });
    if (stop.stop_requested()) throw CancellationError();
}

}  // namespace tallyglass
