#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace tallyglass::QuotaCardTabular {

// Text with digits of equal width, so a number that changes in place (a countdown, a
// percentage) does not jiggle: drawn with the font's tabular figures
// (Fonts::withTabularFigures), the letter spacing applying as to any text.

// The advance of `text` drawn that way.
qreal advance(const QFont& font, const QString& text);

// Draws `text` that way with its baseline starting at `origin`, in the painter's pen.
void draw(QPainter& painter, QPointF origin, const QFont& font, const QString& text);

}  // namespace tallyglass::QuotaCardTabular
