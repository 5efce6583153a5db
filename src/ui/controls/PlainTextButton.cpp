/*
 * Paints a button as bare text in its own font. sizeHint is exactly the text's advance and line
 * height. paintEvent draws the text vertically centred in a theme colour, at 0.6 opacity while
 * pressed, and adds the focus ring from the keyboard-focus base.
 */
#include "ui/controls/PlainTextButton.h"

#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>

namespace tallyglass {

PlainTextButton::PlainTextButton(const QString& text, QFont font, ThemeColour colour, QWidget* parent)
    : PanelButton(parent), font_(std::move(font)), colour_(std::move(colour)) {
    setText(text);
    setAccessibleName(text);
    setFont(font_);
    // A fixed policy stops layouts from stretching the button beyond its text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PlainTextButton::sizeHint() const {
    const QFontMetricsF metrics(font_);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(metrics.height()))};
}

void PlainTextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    const QColor colour = colour_(ThemeScope::tokensFor(this));
    painter.setPen(colour);
    painter.setFont(font_);
    const QFontMetricsF metrics(font_);
    // Centres the line box, then moves down by the ascent to reach the baseline. For height 20,
    // line height 16 and ascent 12, the baseline is 2 + 12 = 14.
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPointF(0, baseline), text());
    if (showsFocus()) paintFocusRing(painter, QRectF(rect()), 4, ThemeScope::tokensFor(this).accentText);
}

}  // namespace tallyglass
