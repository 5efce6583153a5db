#pragma once

#include "model/QuotaWindow.h"
#include "model/UsageSample.h"
#include "ui/quota/QuotaCardGeometry.h"
#include "ui/theme/ThemeTokens.h"

#include <QColor>

#include <optional>
#include <vector>

class QPainter;

namespace tallyglass {

// Draws a laid-out quota card with the colours of one palette. Apart from the geometry it
// needs the window (its tint and whether the card is a money card), the trend samples and
// the moving parts of the card's two animations.
struct QuotaCardPainter {
    const QuotaWindow& window;
    const QuotaCardGeometry& geometry;
    const std::vector<UsageSample>& trend;
    double gaugeFill = 0;                  // the fill drawn now, 0…1
    std::optional<int> rollingOutPercent;  // the old headline number while it rolls out
    double rollProgress = 1;               // 0 at the start of the roll, 1 when done

    void paint(QPainter& painter, const ThemeTokens& t, QSizeF size) const;

    // The two gradient stops of the card's gauge: the theme's gauge colours when the tint
    // is the accent, else the tint at 0.78 and then the full tint.
    static std::vector<QColor> gaugeStops(const QColor& tint, const ThemeTokens& t);
    // `color` with its opacity multiplied by `opacity`, as the views write "tint at 0.78".
    static QColor faded(QColor color, double opacity);
};

}  // namespace tallyglass
