/*
 * Draws a round icon button whose look is driven by two child animations: a looping one that
 * writes the glyph's rotation and an eased one that moves the on-share between 0 and 1. setOn and
 * setSpinning record state and start or stop these, and the show and hide events restart or stop
 * them. Painting only reads rotation_ and onAmount_, so every frame comes from those two fields.
 */
#include "ui/controls/CircleButton.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/ThemeScope.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

namespace tallyglass {

namespace {

QColor mix(const QColor& from, const QColor& to, qreal t) {
    const auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QColor white(qreal opacity) { return withOpacity(Qt::white, opacity); }

}  // namespace

CircleButton::CircleButton(QString symbol, QWidget* parent)
    : PanelButton(parent),
      glyph_(symbolGlyph(symbol.toStdString())),
      spin_(new QVariantAnimation(this)),
      toggle_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(diameter, diameter);

    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(turnMilliseconds);
    // A loop count of -1 repeats forever, so the turn stops only through updateSpin or hideEvent.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        rotation_ = value.toReal();
        update();
    });

    toggle_->setDuration(toggleMilliseconds);
    toggle_->setEasingCurve(QEasingCurve::OutCubic);
    connect(toggle_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        onAmount_ = value.toReal();
        update();
    });
}

void CircleButton::setOn(bool on) {
    if (on == isOn_) return;
    isOn_ = on;
    toggle_->stop();
    const qreal target = on ? 1.0 : 0.0;
    if (isVisible()) {
        // Starting from the current share, not from 0 or 1, lets a toggle reversed mid-transition
        // turn back from where it is.
        toggle_->setStartValue(onAmount_);
        toggle_->setEndValue(target);
        toggle_->start();
    } else {
        // Not visible: the share jumps straight to its end value, the same rule hideEvent applies.
        onAmount_ = target;
    }
    update();
}

void CircleButton::setSpinning(bool spinning) {
    if (spinning == spinning_) return;
    spinning_ = spinning;
    updateSpin();
}

bool CircleButton::isRotating() const { return spin_->state() == QAbstractAnimation::Running; }

void CircleButton::updateSpin() {
    if (spinning_ && isVisible()) {
        // An animation already running is left alone, so its current angle carries on.
        if (!isRotating()) spin_->start();
        return;
    }
    spin_->stop();
    // Upright again: a stopped arrow must not stay at an odd angle.
    rotation_ = 0;
    update();
}

void CircleButton::showEvent(QShowEvent* event) {
    PanelButton::showEvent(event);
    updateSpin();
}

void CircleButton::hideEvent(QHideEvent* event) {
    PanelButton::hideEvent(event);
    spin_->stop();
    toggle_->stop();
    // The on-share is snapped to its settled value, so the next show draws the final look rather
    // than a half-eased one.
    onAmount_ = isOn_ ? 1 : 0;
}

QSize CircleButton::sizeHint() const { return {diameter, diameter}; }

void CircleButton::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A plain button gives no more feedback than dimming while held down.
    if (isDown()) painter.setOpacity(0.6);

    const qreal on = onAmount_;
    const QRectF circle(0, 0, diameter, diameter);
    painter.setPen(Qt::NoPen);
    // An on-share of 0 gives the faint white fill, 1 the accent tint, and anything in between a
    // blend of the two.
    painter.setBrush(mix(white(0.08), withOpacity(t.accent, 0.16), on));
    painter.drawEllipse(circle);
    // The ring lies inside the circle's edge: a 1-point pen centred half a point in.
    QColor ring = mix(white(0.14), withOpacity(t.accent, 0.34), on);
    // The keyboard focus colour replaces the blended ring outright, whatever the on-share.
    if (showsFocus()) ring = withOpacity(t.accentText, 0.8);
    painter.setPen(QPen(ring, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));

    // The origin moves to the circle's centre before rotating, so the glyph turns about its
    // middle.
    painter.translate(circle.center());
    painter.rotate(rotation_);
    painter.setPen(mix(withOpacity(t.ink, 0.8), t.accentText, on));
    painter.setFont(Fonts::symbols(symbolSize));
    // The icon font's glyph fills its em square above the baseline: centre that square.
    painter.drawText(QPointF(-symbolSize / 2, symbolSize / 2), glyph_);
}

}  // namespace tallyglass
