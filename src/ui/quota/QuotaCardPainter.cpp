/*
 * Paints one quota card in a fixed order: the rounded frame, each text line of the precomputed
 * geometry, then whichever of the live dot, dashed strip, gauge and sparkline the geometry placed,
 * each over the last. Text colours come from the palette or the window's tint, faded by each
 * line's own opacity. The headline percentage rolls between the old value and the new one as
 * rollProgress goes from 0 to 1.
 */
#include "ui/quota/QuotaCardPainter.h"

#include "ui/controls/QuotaCardGlow.h"
#include "ui/quota/GaugeBar.h"
#include "ui/quota/QuotaCardTabular.h"
#include "ui/quota/Sparkline.h"
#include "ui/theme/Semantic.h"
#include "ui/theme/WindowTint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>

namespace tallyglass {
namespace {

// Maps an opacity of 0…1 to white of that alpha: 0.05 gives alpha 13 (0.05 × 255 = 12.75,
// rounded).
QColor white(double opacity) { return QColor(255, 255, 255, qRound(opacity * 255)); }

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    // Half the shorter side makes the ends fully round: a 4 × 10 dash gets radius 2, a pill with
    // semicircular ends.
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void paintFrame(QPainter& painter, const QuotaWindow& window, const ThemeTokens& t, QSizeF size) {
    // Money cards (an unlimited one too) sit on the secondary accent.
    const bool money = window.unit == QuotaUnit::usd;
    const QColor fill = money ? QuotaCardPainter::faded(t.alt, 0.14) : white(0.05);
    const QColor border = money ? QuotaCardPainter::faded(t.alt, 0.26) : white(0.08);
    const qreal radius = QuotaCardGeometry::cornerRadius;
    const QRectF rect(QPointF(0, 0), size);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, fill);
    // A one-point border inside the edge.
    QPainterPath edge;
    // Inset by half a point so the 1-wide pen, centred on the path, lies inside the fill's edge;
    // the radius shrinks by the same half point to stay concentric.
    edge.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.strokePath(edge, QPen(border, 1));
}

void paintDashes(QPainter& painter, const QRectF& strip) {
    if (strip.width() <= 0) return;
    // A row of 40 dashes, 4 wide and 5 apart (355 in all), centred on the strip and cut
    // by its capsule, so a narrow strip shows only its middle dashes.
    constexpr int count = 40;
    constexpr qreal dash = 4;
    constexpr qreal gap = 5;
    constexpr qreal row = count * dash + (count - 1) * gap;
    painter.save();
    // Clipping to the strip's capsule trims dashes that only partly overlap it; save and restore
    // keep the clip from reaching later parts.
    painter.setClipPath(capsule(strip), Qt::IntersectClip);
    // The row's left end: for a strip centred at x = 100, start = 100 − 177.5 = −77.5.
    const qreal start = strip.center().x() - row / 2;
    for (int i = 0; i < count; ++i) {
        const QRectF piece(start + i * (dash + gap), strip.top(), dash, strip.height());
        if (piece.right() < strip.left() || piece.left() > strip.right()) continue;
        painter.fillPath(capsule(piece), white(0.14));
    }
    painter.restore();
}

void paintLiveDot(QPainter& painter, const QRectF& dot) {
    QPainterPath circle;
    circle.addEllipse(dot);
    paintGlow(painter, circle, Semantic::active(), 5);
    painter.fillPath(circle, Semantic::active());
}

void drawLine(QPainter& painter, const QuotaCardGeometry::Line& line, const QColor& color, qreal xOffset = 0,
              qreal yOffset = 0) {
    painter.setPen(color);
    painter.setFont(line.font);
    // Tabular and plain lines draw from their baseline; wrapping lines lay out inside their rect
    // from its top. The offsets move the text for the roll without changing the line itself.
    if (line.tabular) {
        QuotaCardTabular::draw(painter, {line.rect.left() + xOffset, line.baseline + yOffset}, line.font, line.text);
    } else if (line.wraps) {
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        painter.drawText(line.rect.translated(xOffset, yOffset), line.text, option);
    } else {
        painter.drawText(QPointF(line.rect.left() + xOffset, line.baseline + yOffset), line.text);
    }
}

}  // namespace

QColor QuotaCardPainter::faded(QColor color, double opacity) {
    // Multiplies rather than replaces the alpha, so a colour at 0.5 faded by 0.5 ends at 0.25; the
    // clamp keeps out-of-range opacities within 0…1.
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

std::vector<QColor> QuotaCardPainter::gaugeStops(const QColor& tint, const ThemeTokens& t) {
    // Only exact equality with the accent picks the theme's gauge pair; any other tint, even a
    // near match, gets the faded-to-full pair.
    if (tint == t.accent) return {t.gauge[0], t.gauge[1]};
    return {faded(tint, 0.78), tint};
}

void QuotaCardPainter::paint(QPainter& painter, const ThemeTokens& t, QSizeF size) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintFrame(painter, window, t, size);

    const QColor windowTint = tint(window, t);
    const auto color = [&](const QuotaCardGeometry::Line& line) {
        switch (line.ink) {
            case QuotaCardGeometry::Ink::ink: return faded(t.ink, line.opacity);
            case QuotaCardGeometry::Ink::tint: return faded(windowTint, line.opacity);
            case QuotaCardGeometry::Ink::active: return faded(Semantic::active(), line.opacity);
            case QuotaCardGeometry::Ink::warning: return faded(Semantic::warning(), line.opacity);
        }
        return t.ink;
    };

    for (const QuotaCardGeometry::Line& line : geometry.lines) {
        // Every line other than the percentage number, and the number once the roll is complete,
        // draws once in place.
        if (!line.isPercentNumber || rollProgress >= 1) {
            drawLine(painter, line, color(line));
            continue;
        }
        // The number rolls: the old value moves up and fades out while the new one comes
        // up from below, both kept to the number's line and right-aligned on the suffix.
        painter.save();
        // The clip hides whatever part of either moving number travels outside the line's rect.
        painter.setClipRect(line.rect, Qt::IntersectClip);
        // Each number travels 60% of the line's height: for a 20-tall line at p = 0.5, the old one
        // sits 6 up and the new one 6 below its resting place.
        const qreal travel = line.rect.height() * 0.6;
        const qreal p = std::clamp(rollProgress, 0.0, 1.0);
        if (rollingOutPercent) {
            QuotaCardGeometry::Line old = line;
            old.text = QString::number(*rollingOutPercent);
            const qreal oldWidth = old.tabular ? QuotaCardTabular::advance(old.font, old.text)
                                               : QFontMetricsF(old.font).horizontalAdvance(old.text);
            // Shifts the old number right by the width difference so its right edge meets the
            // rect's: rect 40 wide, old text 30 wide, shift 10.
            const qreal shift = line.rect.width() - oldWidth;
            drawLine(painter, old, faded(color(line), 1 - p), shift, -p * travel);
        }
        // The new number fades in as p rises, coming up from (1 − p) × travel below its place.
        drawLine(painter, line, faded(color(line), p), 0, (1 - p) * travel);
        painter.restore();
    }

    if (geometry.liveDot) paintLiveDot(painter, *geometry.liveDot);
    if (geometry.dashes) paintDashes(painter, *geometry.dashes);
    if (geometry.gauge) {
        const GaugeBar bar{.fraction = gaugeFill, .stops = gaugeStops(windowTint, t), .glow = windowTint};
        bar.paint(painter, *geometry.gauge);
    }
    if (geometry.sparkline) {
        const Sparkline chart{.samples = trend, .tint = windowTint};
        chart.paint(painter, *geometry.sparkline);
    }
}

}  // namespace tallyglass
