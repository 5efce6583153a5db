#pragma once

// What lies ahead of a quota window — the share left, the countdown to its reset, and
// when the current pace would use it up — as plain rules and texts. The quota card and
// the desktop notifications read the same numbers from here, so a warning never says
// something the card does not show. The current time is always passed in.

#include "model/Date.h"
#include "model/QuotaWindow.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tallyglass::QuotaOutlook {

// The share left, 1 − usedFraction clamped to 0…1, as a whole percentage rounded half
// away from zero. Absent when the fraction is not a number, which only a service's
// division by zero can produce.
std::optional<int> remainingPercent(double usedFraction);

// "2d 5h", "3h 0m", "4m 9s", "59s" for a whole number of seconds >= 1.
std::string duration(std::int64_t seconds);

// The countdown line of the reset label at `now`.
struct Countdown {
    std::string text;
    bool isResetting = false;  // drawn in the active colour instead of ink
    friend bool operator==(const Countdown&, const Countdown&) = default;
};
// Whole seconds to the reset, truncated toward zero: below one it reads "Resetting…",
// otherwise "Resets in " and the duration.
Countdown resetCountdown(Date resetsAt, Date now);

// When the current pace would use up the window, if that happens before its reset and
// within 30 days. `burnRatePerHour` is the history's change of the used fraction per hour.
std::optional<Date> projectedExhaustion(const QuotaWindow& window, std::optional<double> burnRatePerHour, Date now);
// "Runs out in 3 hours at this rate", with the relative text of the user's locale.
std::string projectionText(Date exhaustion, Date now);

}  // namespace tallyglass::QuotaOutlook
