/*
 * Paints a capsule-shaped track and, over its leading part, an accent fill whose width is the
 * clamped fraction of the bar's width.
 */
#include "ui/card/UsageDetailsViewBar.h"

#include "ui/theme/ThemeScope.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tallyglass {

namespace {
// std::clamp passes NaN straight through; a bar must never be asked to draw a NaN width.
double clampedFraction(double fraction) {
    // !(fraction > 0) holds for zero, negatives and NaN, and all of these give 0. Values above 1
    // become 1: 1.3 gives 1, −0.2 gives 0.
    if (!(fraction > 0)) return 0;
    return std::min(fraction, 1.0);
}

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& colour) {
    QPainterPath capsule;
    // A corner radius of half the height rounds the ends fully; at the bar's 4 points the radius
    // is 2.
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(capsule, colour);
}
}  // namespace

UsageDetailsViewBar::UsageDetailsViewBar(double fraction, QWidget* parent)
    : QWidget(parent), filled_(clampedFraction(fraction)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
}

QSize UsageDetailsViewBar::sizeHint() const { return {0, height}; }

void UsageDetailsViewBar::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    fillCapsule(painter, track, withOpacity(t.ink, 0.08));
    // With nothing filled, no zero-width path is drawn over the track.
    if (filled_ > 0) {
        fillCapsule(painter, QRectF(track.topLeft(), QSizeF(track.width() * filled_, track.height())), t.accent);
    }
}

}  // namespace tallyglass
