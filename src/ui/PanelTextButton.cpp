/*
 * Sizes a footer button to exactly its text in the shared font. It paints the text at 0.48 ink
 * from the inherited theme, dimmed while pressed, with a dotted underline only for keyboard focus.
 */
#include "ui/PanelTextButton.h"

#include "ui/Fonts.h"
#include "ui/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tallyglass {

QFont PanelTextButton::textFont() { return Fonts::inter(textSize, QFont::Medium); }

PanelTextButton::PanelTextButton(const QString& text, QWidget* parent) : PanelButton(parent) {
    setText(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PanelTextButton::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    // Both dimensions round up so the text is not clipped; with no padding the hit area is the
    // text itself.
    return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height()))};
}

void PanelTextButton::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (isDown()) painter.setOpacity(0.6);
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(withOpacity(t.ink, 0.48));
    // Centres the line box vertically, then moves down by the ascent to reach the baseline.
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPointF(0, baseline), text());
    if (showsFocus()) {
        painter.setPen(QPen(withOpacity(t.ink, 0.48), 1, Qt::DotLine));
        // The dotted underline sits 2.5 below the baseline and spans the widget, which is as wide
        // as the text.
        painter.drawLine(QPointF(0, baseline + 2.5), QPointF(width(), baseline + 2.5));
    }
}

}  // namespace tallyglass
