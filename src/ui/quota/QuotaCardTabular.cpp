/*
 * Measures and draws text in the tabular-figure version of a font, so a width from advance matches
 * what draw puts down.
 */
#include "ui/quota/QuotaCardTabular.h"

#include "ui/theme/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tallyglass::QuotaCardTabular {

qreal advance(const QFont& font, const QString& text) {
    return QFontMetricsF(Fonts::withTabularFigures(font)).horizontalAdvance(text);
}

void draw(QPainter& painter, QPointF origin, const QFont& font, const QString& text) {
    // Save and restore hand the caller's font back unchanged.
    painter.save();
    painter.setFont(Fonts::withTabularFigures(font));
    painter.drawText(origin, text);
    painter.restore();
}

}  // namespace tallyglass::QuotaCardTabular
