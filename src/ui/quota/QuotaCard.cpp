#include "ui/quota/QuotaCard.h"

#include "model/QuotaOutlook.h"
#include "ui/quota/GaugeBar.h"
#include "ui/quota/QuotaCardPainter.h"
#include "ui/quota/Sparkline.h"
#include "ui/theme/ThemeScope.h"

#include <QEasingCurve>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QVariantAnimation>

namespace tallyglass {
namespace {

constexpr int rollMilliseconds = 350;

}  // namespace

QuotaCard::QuotaCard(QuotaWindow window, ProviderID provider, QWidget* parent)
    : QWidget(parent),
      window_(std::move(window)),
      provider_(provider),
      clock_(&Date::now),
      fillAnimation_(new QVariantAnimation(this)),
      numberAnimation_(new QVariantAnimation(this)) {
    // Not Fixed vertically: a layout caps a Fixed widget at its size hint's height, which
    // is the height at the default width — too short for a narrower column.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    countdownTimer_.setInterval(1000);
    connect(&countdownTimer_, &QTimer::timeout, this, &QuotaCard::tick);

    fillAnimation_->setStartValue(0.0);
    fillAnimation_->setEndValue(1.0);
    fillAnimation_->setDuration(GaugeBar::animationMilliseconds);
    fillAnimation_->setEasingCurve(GaugeBar::animationCurve());
    connect(fillAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double target = QuotaCardText::gaugeFill(content_.gaugeFraction.value_or(0));
        shownFill_ = fillFrom_ + (target - fillFrom_) * value.toDouble();
        update();
    });

    numberAnimation_->setStartValue(0.0);
    numberAnimation_->setEndValue(1.0);
    numberAnimation_->setDuration(rollMilliseconds);
    numberAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(numberAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        numberProgress_ = value.toDouble();
        update();
    });
    connect(numberAnimation_, &QVariantAnimation::finished, this, [this] {
        numberProgress_ = 1;
        previousPercent_.reset();
        update();
    });

    rebuild();
    shownFill_ = QuotaCardText::gaugeFill(content_.gaugeFraction.value_or(0));
}

QuotaCard::~QuotaCard() = default;

void QuotaCard::setWindow(QuotaWindow window) {
    if (window == window_) return;
    const QuotaCardContent previous = content_;
    window_ = std::move(window);
    rebuild();
    animateTo(previous);
}

void QuotaCard::setHistory(const UsageHistory& history) {
    setHistory(history.samples(provider_, window_.label), history.burnRatePerHour(provider_, window_.label));
}

void QuotaCard::setHistory(std::vector<UsageSample> samples, std::optional<double> burnRatePerHour) {
    if (samples == samples_ && burnRatePerHour == burnRate_) return;
    samples_ = std::move(samples);
    burnRate_ = burnRatePerHour;
    rebuild();
}

void QuotaCard::setClock(Clock clock) {
    clock_ = clock ? std::move(clock) : Clock(&Date::now);
    rebuild();
}

void QuotaCard::rebuild() {
    const Date now = clock_();
    QuotaCardContent content = QuotaCardContent::make(window_, samples_, burnRate_, now);
    std::optional<QuotaOutlook::Countdown> countdown;
    if (content.resetsAt) countdown = QuotaOutlook::resetCountdown(*content.resetsAt, now);
    const bool changed = !(content == content_) || countdown != countdown_;
    content_ = std::move(content);
    countdown_ = std::move(countdown);
    if (isVisible() && !content_.resetsAt) countdownTimer_.stop();
    if (isVisible() && content_.resetsAt && !countdownTimer_.isActive()) countdownTimer_.start();
    if (changed) invalidateGeometry();
}

void QuotaCard::animateTo(const QuotaCardContent& previous) {
    const double target = QuotaCardText::gaugeFill(content_.gaugeFraction.value_or(0));
    // Hidden cards jump: nobody would see the motion, and a card that appears shows its
    // current figures at once.
    if (!isVisible()) {
        fillAnimation_->stop();
        numberAnimation_->stop();
        shownFill_ = target;
        numberProgress_ = 1;
        previousPercent_.reset();
        return;
    }
    if (target != shownFill_) {
        fillFrom_ = shownFill_;
        fillAnimation_->stop();
        fillAnimation_->start();
    }
    if (previous.percentLeft && content_.percentLeft && previous.percentLeft != content_.percentLeft) {
        previousPercent_ = previous.percentLeft;
        numberProgress_ = 0;
        numberAnimation_->stop();
        numberAnimation_->start();
    }
}

void QuotaCard::tick() {
    if (!content_.resetsAt) return;
    auto countdown = QuotaOutlook::resetCountdown(*content_.resetsAt, clock_());
    if (countdown == countdown_) return;
    countdown_ = std::move(countdown);
    invalidateGeometry();
}

void QuotaCard::invalidateGeometry() {
    const int before = cachedWidth_ >= 0 ? cached_.height : -1;
    cachedWidth_ = -1;
    // A countdown or a line of another length may change the card's height.
    if (before < 0 || geometry(width()).height != before) updateGeometry();
    update();
}

const QuotaCardGeometry& QuotaCard::geometry(int width) const {
    if (cachedWidth_ != width) {
        cached_ = QuotaCardGeometry::make(content_, countdown_, width);
        cachedWidth_ = width;
    }
    return cached_;
}

QSize QuotaCard::sizeHint() const { return {defaultWidth, heightForWidth(defaultWidth)}; }

QSize QuotaCard::minimumSizeHint() const {
    // The height at the column's width: a parent layout sums minimum heights into its own
    // minimum, and the height at a narrow width (every line wrapped) would make the panel
    // far taller than its cards. The real height comes from heightForWidth.
    const int narrow = 2 * int(QuotaCardGeometry::horizontalPadding) + 120;
    return {narrow, heightForWidth(defaultWidth)};
}

int QuotaCard::heightForWidth(int width) const {
    // Asking about another width must not throw away the geometry being painted.
    if (width == cachedWidth_) return int(cached_.height);
    return int(QuotaCardGeometry::make(content_, countdown_, width).height);
}

std::optional<QString> QuotaCard::toolTipAt(QPointF pos) const {
    const QuotaCardGeometry& g = geometry(width());
    // The dot is tiny: give the pointer a few points of slack.
    if (g.liveDot && g.liveDot->adjusted(-4, -4, 4, 4).contains(pos)) {
        return QString::fromUtf8(liveDotToolTip);
    }
    if (g.sparkline && g.sparkline->contains(pos)) return QString::fromUtf8(Sparkline::toolTip);
    return std::nullopt;
}

bool QuotaCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto text = toolTipAt(help->pos())) {
            QToolTip::showText(help->globalPos(), *text, this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void QuotaCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QuotaCardPainter card{
        .window = window_,
        .geometry = geometry(width()),
        .trend = content_.trend,
        .gaugeFill = shownFill_,
        .rollingOutPercent = previousPercent_,
        .rollProgress = numberProgress_,
    };
    card.paint(painter, ThemeScope::tokensFor(this), size());
}

void QuotaCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The countdown's first tick is the moment the label appears; the projection is worked
    // out again for the time the card is seen.
    rebuild();
    if (content_.resetsAt) countdownTimer_.start();
}

void QuotaCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    countdownTimer_.stop();
}

}  // namespace tallyglass
