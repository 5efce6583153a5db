#pragma once

#include "model/Date.h"
#include "model/QuotaWindow.h"
#include "model/UsageSample.h"
#include "ui/quota/QuotaCardText.h"

#include <QString>

#include <optional>
#include <vector>

namespace tallyglass {

// Everything a quota card shows, worked out from its window, the window's history and
// the moment the card is built; the lines a window lacks are absent. The countdown is not
// here: it changes every second and is asked for at each tick.
struct QuotaCardContent {
    QuotaCardLayout layout = QuotaCardLayout::gauge;
    QString label;
    bool isActive = false;                // the live dot (gauge card)
    std::optional<int> percentLeft;       // the headline number (gauge card)
    std::optional<double> gaugeFraction;  // the bar (gauge card and spend row)
    std::optional<QString> quantity;
    std::optional<QString> detail;
    std::optional<QString> amountLeft;  // gauge card
    std::optional<QString> overage;
    std::optional<QString> projection;  // gauge card
    std::optional<Date> resetsAt;       // the reset label (not on an unlimited row)
    std::optional<QString> resetDate;   // its absolute line
    std::vector<UsageSample> trend;     // the sparkline; empty when it is not shown

    static QuotaCardContent make(const QuotaWindow& window, const std::vector<UsageSample>& samples,
                                 std::optional<double> burnRatePerHour, Date now);

    friend bool operator==(const QuotaCardContent&, const QuotaCardContent&) = default;
};

}  // namespace tallyglass
