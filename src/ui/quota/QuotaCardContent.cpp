/*
 * Turns a quota window, its usage samples and burn rate, and a moment in time into the card's
 * display content. The unlimited layout stops after label and detail, the spend layout after
 * quantity, overage and reset date, and only the gauge layout adds the live dot, percentage left,
 * amount left, run-out projection and trend.
 */
#include "ui/quota/QuotaCardContent.h"

#include "model/DateTexts.h"
#include "model/QuotaOutlook.h"

namespace tallyglass {
namespace {

// An absent text stays absent rather than becoming an empty string.
std::optional<QString> qt(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

}  // namespace

QuotaCardContent QuotaCardContent::make(const QuotaWindow& window, const std::vector<UsageSample>& samples,
                                        std::optional<double> burnRatePerHour, Date now) {
    QuotaCardContent c;
    c.layout = QuotaCardText::layout(window);
    c.label = QString::fromStdString(window.label);
    c.detail = qt(window.detail);
    if (c.layout == QuotaCardLayout::unlimited) return c;

    c.quantity = qt(window.quantityText());
    c.overage = qt(window.overageText());
    c.gaugeFraction = window.usedFraction;
    if (window.resetsAt) {
        c.resetsAt = window.resetsAt;
        c.resetDate = QString::fromStdString(DateTexts::abbreviatedDateShortTime(*window.resetsAt));
    }
    if (c.layout == QuotaCardLayout::spend) return c;

    c.isActive = window.isActive;
    // A window with no used fraction shows no headline percentage.
    if (window.usedFraction) c.percentLeft = QuotaOutlook::remainingPercent(*window.usedFraction);
    c.amountLeft = qt(QuotaCardText::amountLeft(window));
    // The projection line exists only when an exhaustion time can be projected from the burn rate
    // at `now`.
    if (const auto eta = QuotaOutlook::projectedExhaustion(window, burnRatePerHour, now)) {
        c.projection = QString::fromStdString(QuotaOutlook::projectionText(*eta, now));
    }
    // Otherwise the trend stays empty, which hides the sparkline.
    if (QuotaCardText::hasVisibleTrend(samples)) c.trend = samples;
    return c;
}

}  // namespace tallyglass
