#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QRectF>

#include <vector>

class QPainter;

namespace tallyglass {

// The horizontal fill bar of a quota card: a dark capsule track with a soft inset shade,
// and on it, from the leading edge, a capsule filled with a left-to-right gradient and
// glowing in `glow`. A value drawn by its owner, which also animates `fraction`.
struct GaugeBar {
    double fraction = 0;        // clamped to 0…1 when drawn; not a number fills the bar
    std::vector<QColor> stops;  // gradient stops, left to right
    QColor glow;

    static constexpr qreal height = 9;
    static constexpr qreal glowRadius = 8;
    static constexpr qreal glowOpacity = 0.85;

    // Draws the bar into `bar` (its height should be `height`); the glow spills beyond it
    // by glowReach(glowRadius), so leave that much room or accept it being cut.
    void paint(QPainter& painter, const QRectF& bar) const;

    // The fill's width change: a critically damped spring (response 0.5 s) that settles
    // without overshoot. The curve reaches 1 exactly at the end of the duration.
    static constexpr int animationMilliseconds = 800;
    static QEasingCurve animationCurve();
};

}  // namespace tallyglass
