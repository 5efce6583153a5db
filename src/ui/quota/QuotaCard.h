#pragma once

// Qt first, for moc (see cmake/Layer.cmake).
#include <QTimer>
#include <QWidget>

#include "model/Date.h"
#include "model/ProviderID.h"
#include "model/QuotaOutlook.h"
#include "model/QuotaWindow.h"
#include "model/UsageHistory.h"
#include "model/UsageSample.h"
#include "ui/quota/QuotaCardContent.h"
#include "ui/quota/QuotaCardGeometry.h"
#include "ui/quota/QuotaCardText.h"

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace tallyglass {

// One quota window of a service on its own card: what is left as a big percentage with a
// gauge, the amounts, when the window resets with a live countdown, a live dot while the
// account draws it down, and from the usage history a small trend line and a warning when
// the current pace runs it out before the reset. Money windows get a plainer spend row and
// unlimited ones a dashed row. Colours come from the ThemeScope above the card.
//
// Keep one card per window label and hand it the window's new figures with setWindow, so
// the gauge and the percentage move to them instead of jumping. The countdown ticks once a
// second only while the card is visible.
class QuotaCard : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<Date()>;

    QuotaCard(QuotaWindow window, ProviderID provider, QWidget* parent = nullptr);
    ~QuotaCard() override;

    const QuotaWindow& window() const { return window_; }
    ProviderID provider() const { return provider_; }

    // New figures of the window; a visible card animates its gauge and percentage there.
    void setWindow(QuotaWindow window);
    // The usage history: the card keeps its window's series and burn rate (look-up by the
    // window's label, so set it again after a window of another label).
    void setHistory(const UsageHistory& history);
    // The same two values given directly (previews and tests).
    void setHistory(std::vector<UsageSample> samples, std::optional<double> burnRatePerHour);
    // Where the card reads the current time; Date::now unless set. The projection takes the
    // time when the content is rebuilt, the countdown the time of each tick.
    void setClock(Clock clock);

    // What the card shows now.
    const QuotaCardContent& content() const { return content_; }
    const std::optional<QuotaOutlook::Countdown>& countdown() const { return countdown_; }
    bool isCountdownRunning() const { return countdownTimer_.isActive(); }
    // The gauge fill being drawn (0…1), mid-animation included.
    double displayedGaugeFill() const { return shownFill_; }
    // Where the parts of the card lie at its current width.
    const QuotaCardGeometry& cardGeometry() const { return geometry(width()); }
    // The text of the tooltip at `pos` (card coordinates), if any.
    std::optional<QString> toolTipAt(QPointF pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int defaultWidth = 364;  // the panel's content column
    static constexpr const char* liveDotToolTip = "Currently drawing down";

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    void tick();
    void animateTo(const QuotaCardContent& previous);
    const QuotaCardGeometry& geometry(int width) const;
    void invalidateGeometry();

    QuotaWindow window_;
    ProviderID provider_;
    std::vector<UsageSample> samples_;
    std::optional<double> burnRate_;
    Clock clock_;

    QuotaCardContent content_;
    std::optional<QuotaOutlook::Countdown> countdown_;
    QTimer countdownTimer_;

    double shownFill_ = 0;
    double fillFrom_ = 0;
    QVariantAnimation* fillAnimation_;
    std::optional<int> previousPercent_;  // rolling out while numberAnimation_ runs
    double numberProgress_ = 1;
    QVariantAnimation* numberAnimation_;

    mutable int cachedWidth_ = -1;
    mutable QuotaCardGeometry cached_;
};

}  // namespace tallyglass
