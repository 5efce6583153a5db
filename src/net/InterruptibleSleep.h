#pragma once

#include <stop_token>

namespace tallyglass {

// Sleeps `seconds` on the monotonic clock. A stop request, before or during the sleep,
// ends it at once with CancellationError. A non-positive or NaN duration only checks
// for a stop.
void interruptibleSleep(double seconds, std::stop_token stop);

}  // namespace tallyglass
