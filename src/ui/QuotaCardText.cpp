/*
 * Stateless helpers behind a quota card: its layout, the remaining percentage, the reset
 * countdown, the amount left, a projected run-out time, and the sparkline's trend test and domain.
 * NaN, missing and out-of-range inputs become empty results or clamped values.
 */
#include "ui/QuotaCardText.h"

#include "model/DateTexts.h"
#include "model/QuotaUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tallyglass::QuotaCardText {

QuotaCardLayout layout(const QuotaWindow& window) {
    // Unlimited wins over the unit: an unlimited USD window still gets the unlimited layout.
    if (window.isUnlimited) return QuotaCardLayout::unlimited;
    if (window.unit == QuotaUnit::usd) return QuotaCardLayout::spend;
    return QuotaCardLayout::gauge;
}

std::optional<int> remainingPercent(double usedFraction) {
    if (std::isnan(usedFraction)) return std::nullopt;
    // Overuse clamps to 0 and negative use to 100; 0.625 used leaves 37.5, which rounds to 38.
    const double remaining = std::clamp(1.0 - usedFraction, 0.0, 1.0);
    // std::round rounds half away from zero; the value is within 0…100.
    return static_cast<int>(std::round(remaining * 100));
}

std::string duration(std::int64_t s) {
    const std::int64_t days = s / 86'400;
    const std::int64_t hours = s % 86'400 / 3'600;
    const std::int64_t minutes = s % 3'600 / 60;
    const std::int64_t seconds = s % 60;
    // Only the two largest units show: 90061 s gives "1d 1h", and 3725 s gives "1h 2m".
    if (s >= 86'400) return std::to_string(days) + "d " + std::to_string(hours) + "h";
    if (s >= 3'600) return std::to_string(hours) + "h " + std::to_string(minutes) + "m";
    if (s >= 60) return std::to_string(minutes) + "m " + std::to_string(seconds) + "s";
    return std::to_string(seconds) + "s";
}

Countdown resetCountdown(Date resetsAt, Date now) {
    const double interval = resetsAt.timeIntervalSince(now);
    // The negated comparison makes a NaN interval, like anything under a second, read as
    // resetting.
    if (!(interval >= 1)) return {.text = "Resetting\u2026", .isResetting = true};
    // A reset date far beyond anything real (a service's garbage) must not overflow the
    // conversion; it simply reads as a very long countdown.
    constexpr double largest = 1e15;
    // Truncates, so 59.9 seconds shows as "59s".
    const auto secs = static_cast<std::int64_t>(std::trunc(std::min(interval, largest)));
    return {.text = "Resets in " + duration(secs), .isResetting = false};
}

std::optional<std::string> amountLeft(const QuotaWindow& window) {
    if (window.isUnlimited || !window.used || !window.limit) return std::nullopt;
    // A percent window has no countable amount.
    if (window.unit == QuotaUnit::percent) return std::nullopt;
    const double left = *window.limit - *window.used;
    // Only amounts that overflowed to infinity can get here without a finite difference.
    if (!std::isfinite(left)) return std::nullopt;
    // An overdrawn window shows 0 rather than a negative amount.
    std::string text = window.format(std::max(left, 0.0)) + " " +
                       std::string(unitWord(window.unit).value_or("")) + " left";
    // A unit without a word leaves two spaces behind.
    std::string collapsed;
    for (char c : text) {
        // Drops any space that directly follows another, so "5  left" becomes "5 left".
        if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
        collapsed += c;
    }
    return collapsed;
}

std::optional<Date> projectedExhaustion(const QuotaWindow& window,
                                        std::optional<double> burnRatePerHour, Date now) {
    if (!window.usedFraction || window.isUnlimited) return std::nullopt;
    // A missing, NaN or near-zero rate gives no projection.
    if (!burnRatePerHour || !(*burnRatePerHour > 0.0001)) return std::nullopt;
    // 0.4 used at 0.05 per hour gives 0.6 / 0.05 = 12 hours ahead.
    const double hours = (1 - *window.usedFraction) / *burnRatePerHour;
    if (!(hours > 0 && hours < 720)) return std::nullopt;
    const Date eta = now.addingTimeInterval(hours * 3'600);
    // Shown only when run-out comes before the reset; a window without a reset date gets none.
    if (!window.resetsAt || !(eta < *window.resetsAt)) return std::nullopt;
    return eta;
}

std::string projectionText(Date exhaustion, Date now) {
    return "Runs out " + DateTexts::relative(exhaustion, now) + " at this rate";
}

namespace {

// The finite fractions among the samples, smallest and largest.
std::optional<std::pair<double, double>> fractionRange(const std::vector<UsageSample>& samples) {
    std::optional<std::pair<double, double>> range;
    for (const UsageSample& sample : samples) {
        // NaN and infinite samples are skipped; if every sample is skipped, there is no range.
        if (!std::isfinite(sample.fraction)) continue;
        if (!range) {
            range = std::pair{sample.fraction, sample.fraction};
        } else {
            range->first = std::min(range->first, sample.fraction);
            range->second = std::max(range->second, sample.fraction);
        }
    }
    return range;
}

}  // namespace

bool hasVisibleTrend(const std::vector<UsageSample>& samples) {
    // Needs at least three samples and a spread of at least 0.02.
    if (samples.size() <= 2) return false;
    const auto range = fractionRange(samples);
    return range && range->second - range->first >= 0.02;
}

SparklineDomain sparklineDomain(const std::vector<UsageSample>& samples) {
    const auto range = fractionRange(samples);
    if (!range) return {};
    const auto [lo, hi] = *range;
    const double mid = (lo + hi) / 2;
    // Pads the spread by 35%, with 0.12 as the smallest spread; 0.50–0.54 gives half 0.081 and
    // 0.439–0.601.
    const double half = std::max(0.12, hi - lo) * 1.35 / 2;
    // Near an edge the domain is cut, not shifted: 0.95–1.0 gives 0.894–1.
    const double lower = std::max(mid - half, 0.0);
    const double upper = std::min(mid + half, 1.0);
    if (lower < upper) return {.lower = lower, .upper = upper};
    // Falls back to the unclamped bounds when clamping empties the interval, as with samples all
    // above 1.
    return {.lower = mid - half, .upper = mid + half};
}

double gaugeFill(double fraction) {
    // NaN and anything at or above 1 draw full; below 0 draws empty.
    if (std::isnan(fraction) || fraction >= 1) return 1;
    if (fraction < 0) return 0;
    return fraction;
}

}  // namespace tallyglass::QuotaCardText
