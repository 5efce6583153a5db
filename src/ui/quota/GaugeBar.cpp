/*
 * Draws the quota gauge: a dark capsule track with an inset shade and, over it, a capsule fill
 * whose width follows the fraction, with a glow drawn first and a gradient on top. It also
 * supplies the custom easing curve the owning widget uses to animate the fill width, a critically
 * damped spring spread over GaugeBar::animationMilliseconds.
 */
#include "ui/quota/GaugeBar.h"

#include "ui/controls/QuotaCardGlow.h"
#include "ui/quota/QuotaCardText.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace tallyglass {
namespace {

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    // Half the shorter side makes the ends fully round; a fill narrower than the bar's height gets
    // half its width as the radius.
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// x(t) = 1 − (1 + ωt)·e^(−ωt) with ω = 2π / response; over 0.8 s of a 0.5 s response it
// gets within 0.1 % of the target, and the last step snaps there.
qreal criticallyDampedSpring(qreal progress) {
    // At progress 0.5, t is 0.4 s, ωt ≈ 5.03 and x ≈ 1 − 6.03·0.0065 ≈ 0.96.
    if (progress >= 1) return 1;
    constexpr qreal response = 0.5;
    constexpr qreal omega = 2 * std::numbers::pi / response;
    const qreal t = progress * GaugeBar::animationMilliseconds / 1000.0;
    return 1 - (1 + omega * t) * std::exp(-omega * t);
}

}  // namespace

QEasingCurve GaugeBar::animationCurve() {
    QEasingCurve curve;
    // setCustomType takes a plain function pointer, hence a capture-free free function.
    curve.setCustomType(criticallyDampedSpring);
    return curve;
}

void GaugeBar::paint(QPainter& painter, const QRectF& bar) const {
    // Saved and restored so the hint and pen set here do not leak into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const QPainterPath track = capsule(bar);
    painter.fillPath(track, QColor(0, 0, 0, qRound(0.42 * 255)));
    paintInnerShade(painter, track, QColor(0, 0, 0, qRound(0.35 * 255)), 1, 1);

    const qreal width = bar.width() * QuotaCardText::gaugeFill(fraction);
    if (width > 0) {
        const QRectF fillRect(bar.left(), bar.top(), width, bar.height());
        const QPainterPath fill = capsule(fillRect);
        // A fully opaque glow is drawn at alpha 0.85.
        QColor shine = glow;
        shine.setAlphaF(glow.alphaF() * glowOpacity);
        paintGlow(painter, fill, shine, glowRadius);

        // The gradient spans the fill, so a short fill still shows every stop.
        QLinearGradient gradient(fillRect.topLeft(), fillRect.topRight());
        // A single stop is set at both ends, giving a solid fill.
        if (stops.size() == 1) {
            gradient.setColorAt(0, stops.front());
            gradient.setColorAt(1, stops.front());
        }
        // Stops are spaced evenly: three stops go at 0, 0.5 and 1; the size check keeps size − 1
        // from being zero.
        for (std::size_t i = 0; stops.size() > 1 && i < stops.size(); ++i) {
            gradient.setColorAt(qreal(i) / qreal(stops.size() - 1), stops[i]);
        }
        // Without stops the fill is the plain glow colour.
        painter.fillPath(fill, stops.empty() ? QBrush(glow) : QBrush(gradient));
    }
    painter.restore();
}

}  // namespace tallyglass
