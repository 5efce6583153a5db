#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace tallyglass::QuotaCardTabular {

// Text with digits of equal width, so a number that changes in place (a countdown, a
// percentage) does not jiggle. Inter has tabular figures, but Qt 6.4 cannot switch font
// features on, so each digit is centred in a cell as wide as the font's figure space
// (U+2007, the width of its tabular figures); everything else keeps its own advance and
// kerning. The font's letter spacing applies after every cell as after every letter.

// The advance of `text` drawn that way.
qreal advance(const QFont& font, const QString& text);

// Draws `text` that way with its baseline starting at `origin`, in the painter's pen.
void draw(QPainter& painter, QPointF origin, const QFont& font, const QString& text);

}  // namespace tallyglass::QuotaCardTabular
