/*
 * Works out what lies ahead of a quota window: the whole percentage left, the countdown to its
 * reset, and the projected time the current burn rate would use it up. resetCountdown builds its
 * text from duration, and projectionText words a date such as the one projectedExhaustion returns.
 * Each takes the current time as an argument.
 */
#include "model/QuotaOutlook.h"

#include "model/DateTexts.h"

#include <algorithm>
#include <cmath>

namespace tallyglass::QuotaOutlook {

std::optional<int> remainingPercent(double usedFraction) {
    if (std::isnan(usedFraction)) return std::nullopt;
    const double remaining = std::clamp(1.0 - usedFraction, 0.0, 1.0);
    // std::round rounds half away from zero; the value is within 0…100.
    return static_cast<int>(std::round(remaining * 100));
}

// Only the two largest units are shown, and lower ones are cut off rather than rounded: 93784
// seconds gives days 1 and hours 2, so "1d 2h".
std::string duration(std::int64_t s) {
    const std::int64_t days = s / 86'400;
    const std::int64_t hours = s % 86'400 / 3'600;
    const std::int64_t minutes = s % 3'600 / 60;
    const std::int64_t seconds = s % 60;
    if (s >= 86'400) return std::to_string(days) + "d " + std::to_string(hours) + "h";
    if (s >= 3'600) return std::to_string(hours) + "h " + std::to_string(minutes) + "m";
    if (s >= 60) return std::to_string(minutes) + "m " + std::to_string(seconds) + "s";
    return std::to_string(seconds) + "s";
}

Countdown resetCountdown(Date resetsAt, Date now) {
    const double interval = resetsAt.timeIntervalSince(now);
    // The negated test also sends a NaN interval to "Resetting…".
    if (!(interval >= 1)) return {.text = "Resetting\u2026", .isResetting = true};
    // A reset date far beyond anything real (a service's garbage) must not overflow the
    // conversion; it simply reads as a very long countdown.
    constexpr double largest = 1e15;
    const auto secs = static_cast<std::int64_t>(std::trunc(std::min(interval, largest)));
    return {.text = "Resets in " + duration(secs), .isResetting = false};
}

std::optional<Date> projectedExhaustion(const QuotaWindow& window, std::optional<double> burnRatePerHour, Date now) {
    if (!window.usedFraction || window.isUnlimited) return std::nullopt;
    // A rate at or below 0.0001 per hour, or NaN, gives no projection, so the division never
    // produces a huge or infinite number of hours.
    if (!burnRatePerHour || !(*burnRatePerHour > 0.0001)) return std::nullopt;
    // With 0.4 used and a rate of 0.1 per hour, hours is 6. The 720-hour cap is 30 days.
    const double hours = (1 - *window.usedFraction) / *burnRatePerHour;
    if (!(hours > 0 && hours < 720)) return std::nullopt;
    const Date eta = now.addingTimeInterval(hours * 3'600);
    // A window with no reset date never gets a projection.
    if (!window.resetsAt || !(eta < *window.resetsAt)) return std::nullopt;
    return eta;
}

std::string projectionText(Date exhaustion, Date now) {
    return "Runs out " + DateTexts::relative(exhaustion, now) + " at this rate";
}

}  // namespace tallyglass::QuotaOutlook
