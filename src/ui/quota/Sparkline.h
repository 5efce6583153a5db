#pragma once

#include "model/UsageSample.h"
#include "ui/quota/QuotaCardText.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

#include <vector>

class QPainter;

namespace tallyglass {

// The small trend chart of a quota card: the used fraction over time as a line with a
// fading area below it. No axes, no legend; time runs across the samples' own span and
// the height shows `domain`. A value drawn by its owner, who clips it to its frame.
struct Sparkline {
    std::vector<UsageSample> samples;  // oldest first
    QColor tint;

    static constexpr QSizeF size{60, 18};
    static constexpr qreal lineWidth = 1.4;
    static constexpr const char* toolTip = "Usage trend over the last few hours";

    QuotaCardText::SparklineDomain domain() const { return QuotaCardText::sparklineDomain(samples); }

    // The line through the samples in `frame` (straight segments; the area uses the same
    // points). Samples that are not finite numbers are skipped; empty without two points.
    QPainterPath curve(const QRectF& frame) const;

    // Draws area and line into `frame`, clipped to it.
    void paint(QPainter& painter, const QRectF& frame) const;
};

}  // namespace tallyglass
