/*
 * Measures and draws text with fixed-width digits. The walker splits text into non-digit runs and
 * single digits, reporting each piece's x and width. advance takes the last piece's end, and draw
 * paints each piece at its x, centring digits in their cells. Both share the walk, so measured and
 * drawn widths agree.
 */
#include "ui/QuotaCardTabular.h"

#include <QFontMetricsF>
#include <QPainter>

#include <functional>

namespace tallyglass::QuotaCardTabular {
namespace {

qreal cellWidth(const QFontMetricsF& metrics) {
    constexpr char16_t figureSpace = 0x2007;
    // Prefers the figure space when the font has that glyph; otherwise it uses the widest of 0–9,
    // so no digit overflows its cell.
    if (metrics.inFont(QChar(figureSpace))) return metrics.horizontalAdvance(QChar(figureSpace));
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    }
    return widest;
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Walks `text` as runs of non-digits and single digits, calling `visit` with each piece,
// its start and its advance.
void walk(const QFont& font, const QString& text,
          const std::function<void(const QString&, qreal x, qreal width, bool digit)>& visit) {
    const QFontMetricsF metrics(font);
    // QFontMetricsF measures letter spacing into every character, the last included.
    const qreal cell = cellWidth(metrics) + font.letterSpacing();
    qreal x = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        if (isDigit(text[start])) {
            visit(text.mid(start, 1), x, cell, true);
            x += cell;
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && !isDigit(text[end])) ++end;
        const QString run = text.mid(start, end - start);
        const qreal width = metrics.horizontalAdvance(run);
        visit(run, x, width, false);
        x += width;
        start = end;
    }
}

}  // namespace

qreal advance(const QFont& font, const QString& text) {
    qreal total = 0;
    // Each visit overwrites total with its piece's end, so the last one wins; empty text gives 0.
    walk(font, text, [&](const QString&, qreal x, qreal width, bool) { total = x + width; });
    return total;
}

void draw(QPainter& painter, QPointF origin, const QFont& font, const QString& text) {
    painter.save();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    walk(font, text, [&](const QString& piece, qreal x, qreal width, bool digit) {
        qreal at = origin.x() + x;
        // A 5.8-wide digit in a 7.0 cell starts 0.6 in.
        if (digit) at += (width - metrics.horizontalAdvance(piece)) / 2;
        painter.drawText(QPointF(at, origin.y()), piece);
    });
    painter.restore();
}

}  // namespace tallyglass::QuotaCardTabular
