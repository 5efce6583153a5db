/*
 * Derives a card's layout, its remaining-amount text, whether its trend is worth charting, the
 * chart's vertical band and the gauge's fill, from the window and its samples alone.
 */
#include "ui/quota/QuotaCardText.h"

#include "model/QuotaUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tallyglass::QuotaCardText {

QuotaCardLayout layout(const QuotaWindow& window) {
    if (window.isUnlimited) return QuotaCardLayout::unlimited;
    if (window.unit == QuotaUnit::usd) return QuotaCardLayout::spend;
    return QuotaCardLayout::gauge;
}

std::optional<std::string> amountLeft(const QuotaWindow& window) {
    // Both amounts must be present; a missing used or limit gives no text rather than a guess.
    if (window.isUnlimited || !window.used || !window.limit) return std::nullopt;
    if (window.unit == QuotaUnit::percent) return std::nullopt;
    const double left = *window.limit - *window.used;
    // Only amounts that overflowed to infinity can get here without a finite difference.
    if (!std::isfinite(left)) return std::nullopt;
    // A negative remainder reads as zero left: limit 100 and used 120 format 0.
    std::string text =
        window.format(std::max(left, 0.0)) + " " + std::string(unitWord(window.unit).value_or("")) + " left";
    // A unit without a word leaves two spaces behind.
    std::string collapsed;
    // Drops each space that follows another, so a doubled space before "left" becomes one.
    for (char c : text) {
        if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') continue;
        collapsed += c;
    }
    return collapsed;
}

namespace {

// The finite fractions among the samples, smallest and largest.
std::optional<std::pair<double, double>> fractionRange(const std::vector<UsageSample>& samples) {
    std::optional<std::pair<double, double>> range;
    for (const UsageSample& sample : samples) {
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
    // Two or fewer samples never count as a trend, whatever their spread.
    if (samples.size() <= 2) return false;
    const auto range = fractionRange(samples);
    return range && range->second - range->first >= 0.02;
}

SparklineDomain sparklineDomain(const std::vector<UsageSample>& samples) {
    const auto range = fractionRange(samples);
    if (!range) return {};
    const auto [lo, hi] = *range;
    const double mid = (lo + hi) / 2;
    // The spread, at least 0.12, is scaled by 1.35: lo 0.4 and hi 0.5 give half = 0.081, so the
    // band is 0.369…0.531.
    const double half = std::max(0.12, hi - lo) * 1.35 / 2;
    const double lower = std::max(mid - half, 0.0);
    const double upper = std::min(mid + half, 1.0);
    if (lower < upper) return {.lower = lower, .upper = upper};
    return {.lower = mid - half, .upper = mid + half};
}

double gaugeFill(double fraction) {
    // NaN is caught here because it fails both >= 1 and < 0 and would otherwise pass through
    // unchanged.
    if (std::isnan(fraction) || fraction >= 1) return 1;
    if (fraction < 0) return 0;
    return fraction;
}

}  // namespace tallyglass::QuotaCardText
