/*
 * Paints a link as a symbol glyph followed by its text. sizeHint and paintEvent use the same
 * 10-point fonts and 3-point gap, so the measured width and the drawn width agree. Clicking and
 * keyboard activation come from QAbstractButton; this class only measures and paints.
 */
#include "ui/card/UsageAccountFooterLink.h"

#include "ui/controls/KeyboardFocus.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tallyglass {

namespace {
constexpr qreal fontSize = 10;
constexpr qreal symbolTextSpacing = 3;

QFont textFont() { return Fonts::inter(fontSize); }
QFont symbolFont() { return Fonts::symbols(fontSize); }
}  // namespace

UsageAccountFooterLink::UsageAccountFooterLink(QString symbolName, QString text, QWidget* parent)
    : QAbstractButton(parent), glyph_(symbolGlyph(symbolName.toStdString())) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Width is the glyph advance plus 3 plus the text advance, rounded up; height is the text line
// height, but never below 10. For example 11.2 + 3 + 90.4 = 104.6 gives 105.
QSize UsageAccountFooterLink::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    const qreal width =
        QFontMetricsF(symbolFont()).horizontalAdvance(glyph_) + symbolTextSpacing + metrics.horizontalAdvance(text());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(std::max(metrics.height(), fontSize)))};
}

// Together with the fixed size policy, this stops a layout from squeezing the text.
QSize UsageAccountFooterLink::minimumSizeHint() const { return sizeHint(); }

void UsageAccountFooterLink::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed feedback without a border: the link dims while held down.
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    painter.setPen(t.accentText);

    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    const qreal centreY = height() / 2.0;
    // Centres the text's line box: its top sits half a line height above the centre, and the
    // baseline is one ascent below that top.
    const qreal baseline = centreY - metrics.height() / 2 + metrics.ascent();

    // The icon font's glyph fills its em square above the baseline; centre that square.
    const QFont symbols = symbolFont();
    painter.setFont(symbols);
    // A baseline at centreY + 5 puts the 10-point em square between centreY − 5 and centreY + 5.
    painter.drawText(QPointF(0, centreY + fontSize / 2), glyph_);
    const qreal x = QFontMetricsF(symbols).horizontalAdvance(glyph_) + symbolTextSpacing;

    painter.setFont(font);
    painter.drawText(QPointF(x, baseline), text());

    // The focus ring uses the whole widget rectangle with corner radius 4.
    if (hasFocus()) paintFocusRing(painter, QRectF(rect()), 4, t.accentText);
}

}  // namespace tallyglass
