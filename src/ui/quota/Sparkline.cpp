/*
 * Turns the finite samples into a polyline whose x follows each sample's time across the
 * first-to-last span and whose y follows its fraction within the domain, then paints that line
 * over a gradient area reaching the frame's bottom.
 */
#include "ui/quota/Sparkline.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace tallyglass {

QPainterPath Sparkline::curve(const QRectF& frame) const {
    std::vector<UsageSample> points;
    for (const UsageSample& sample : samples) {
        // A sample is dropped when its time is not finite as well as when its fraction is not.
        if (std::isfinite(sample.fraction) && std::isfinite(sample.date.timeIntervalSinceReferenceDate)) {
            points.push_back(sample);
        }
    }
    QPainterPath path;
    if (points.size() < 2) return path;

    const double first = points.front().date.timeIntervalSinceReferenceDate;
    const double span = points.back().date.timeIntervalSinceReferenceDate - first;
    const auto [lower, upper] = domain();
    const double height = upper - lower;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Samples that share one moment (or come out of order) are spread by position.
        const double across = span > 0 ? (points[i].date.timeIntervalSinceReferenceDate - first) / span
                                       : double(i) / double(points.size() - 1);
        // The domain band is at least 0.162 tall, so this divides by a positive height; fractions
        // outside it land above or below the frame and are cut by paint's clip.
        const double up = (points[i].fraction - lower) / height;
        const QPointF p(frame.left() + std::clamp(across, 0.0, 1.0) * frame.width(),
                        frame.bottom() - up * frame.height());
        if (i == 0) {
            path.moveTo(p);
        } else {
            path.lineTo(p);
        }
    }
    return path;
}

void Sparkline::paint(QPainter& painter, const QRectF& frame) const {
    const QPainterPath line = curve(frame);
    if (line.isEmpty()) return;
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);

    // The area runs from the curve down to the bottom of the frame: the chart's baseline
    // (zero) lies at or below the bottom of the domain.
    QPainterPath area = line;
    // Closes the area straight down below the last point, across to below the first point and back
    // up to the start.
    area.lineTo(line.currentPosition().x(), frame.bottom());
    area.lineTo(line.elementAt(0).x, frame.bottom());
    area.closeSubpath();
    QLinearGradient fade(frame.topLeft(), frame.bottomLeft());
    QColor top = tint;
    // The fill fades from 35% of the tint's alpha at the top to 2% at the bottom.
    top.setAlphaF(tint.alphaF() * 0.35);
    QColor bottom = tint;
    bottom.setAlphaF(tint.alphaF() * 0.02);
    fade.setColorAt(0, top);
    fade.setColorAt(1, bottom);
    painter.fillPath(area, fade);

    QPen pen(tint, lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(line, pen);
    painter.restore();
}

}  // namespace tallyglass
