#pragma once

// The text and number rules of a quota card, kept free of any widget so that they can be
// checked as plain tables. Everything here is a pure function of its arguments. The rules
// the card shares with the notifications (share left, countdown, projection) live in
// model/QuotaOutlook.h.

#include "model/QuotaWindow.h"
#include "model/UsageSample.h"

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// Which of the three card layouts draws a window.
enum class QuotaCardLayout {
    gauge,      // an ordinary allowance: percentage headline, gauge, footer
    spend,      // a money allowance (unit usd)
    unlimited,  // nothing to measure: a dashed strip and "Unlimited"
};

namespace QuotaCardText {

// The layout is decided by the window alone: unlimited wins over a usd unit.
QuotaCardLayout layout(const QuotaWindow& window);

// "180 requests left", "1.2M tokens left", "$5.00 left": what remains of a window that
// has both amounts, for every unit but percent and never for an unlimited window.
std::optional<std::string> amountLeft(const QuotaWindow& window);

// A trend is worth drawing with more than two samples that move by at least 0.02.
bool hasVisibleTrend(const std::vector<UsageSample>& samples);

// The vertical range of the trend chart.
struct SparklineDomain {
    double lower = 0;
    double upper = 1;
    friend bool operator==(const SparklineDomain&, const SparklineDomain&) = default;
};
// A band around the samples' middle at least 0.162 tall (their spread × 1.35 otherwise),
// kept inside 0…1; 0…1 without samples. Samples that are not finite numbers are left
// out. When every sample lies so far outside 0…1 that the kept band would be empty, the
// unclamped band is used, so the chart always has a drawable range.
SparklineDomain sparklineDomain(const std::vector<UsageSample>& samples);

// The share of its width that a gauge fills: 0…1, where one or more, and anything that is
// not a number, fill it and a negative value leaves it empty.
double gaugeFill(double fraction);

}  // namespace QuotaCardText
}  // namespace tallyglass
