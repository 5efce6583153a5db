#pragma once

#include "model/QuotaOutlook.h"
#include "ui/quota/QuotaCardContent.h"
#include "ui/quota/QuotaCardText.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace tallyglass {

// Where each part of a quota card goes at a given width, in the card's own coordinates
// (origin at its top-left corner). Colours are not resolved here — they come from the
// theme at paint time — only which colour family each line uses and at what opacity.
struct QuotaCardGeometry {
    enum class Ink { ink, tint, active, warning };

    struct Line {
        QRectF rect;         // the text's box; wrapped lines fill it from the top
        qreal baseline = 0;  // first baseline, for single-line texts
        QString text;
        QFont font;
        Ink ink = Ink::ink;
        qreal opacity = 1;             // multiplied into the colour
        bool wraps = false;            // word-wrapped within rect.width()
        bool tabular = false;          // digits of equal width (single line)
        bool isPercentNumber = false;  // the headline number, which rolls when it changes
        bool isCountdown = false;
    };

    qreal height = 0;
    std::vector<Line> lines;
    std::optional<QRectF> gauge;      // the bar, GaugeBar::height tall
    std::optional<QRectF> sparkline;  // Sparkline::size
    std::optional<QRectF> liveDot;    // 6 × 6
    std::optional<QRectF> dashes;     // the unlimited row's strip, 9 tall (may be 0 wide)

    static QuotaCardGeometry make(const QuotaCardContent& content,
                                  const std::optional<QuotaOutlook::Countdown>& countdown, qreal width);

    // Card frame.
    static constexpr qreal cornerRadius = 15;
    static constexpr qreal horizontalPadding = 15;
    static constexpr qreal liveDotSize = 6;
    // The size of the percentage left, the card's headline.
    static constexpr qreal headlineSize = 26;
};

}  // namespace tallyglass
