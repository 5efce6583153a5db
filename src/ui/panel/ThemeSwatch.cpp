/*
 * Paints one theme option: a rounded block in that theme's own background with a dot of its gauge
 * gradient, then a border showing selection or focus, then the theme's name below. The block and
 * the selected border use the option's own tokens, while the name and focus border use the tokens
 * in scope. Each option therefore looks the same whatever theme is active. setSelected and
 * setContentOpacity repaint only when the value changes.
 */
#include "ui/panel/ThemeSwatch.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemeTokens.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tallyglass {

namespace {

QFont nameFont(qreal size) { return Fonts::inter(size, QFont::DemiBold); }

}  // namespace

ThemeSwatch::ThemeSwatch(AppTheme theme, QWidget* parent) : PanelButton(parent), theme_(theme) {
    const QString name = themeDisplayName(theme);
    setText(name);
    setToolTip(name);
    setAccessibleName(name);
    // Selection is kept in selected_, set by the picker, not in a button check state.
    setCheckable(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThemeSwatch::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void ThemeSwatch::setContentOpacity(qreal opacity) {
    if (opacity == contentOpacity_) return;
    contentOpacity_ = opacity;
    update();
}

// With nameSize 9 the floor is ceil(7.2) = 8, so the loop tries only 9. When 9 does not fit it
// returns 8 whether or not 8 fits, and paintEvent elides whatever still overflows.
qreal ThemeSwatch::nameFontSize(const QString& name, qreal width) {
    const qreal smallest = std::ceil(nameSize * 0.8);
    for (qreal size = nameSize; size > smallest; size -= 1) {
        if (QFontMetricsF(nameFont(size)).horizontalAdvance(name) <= width) return size;
    }
    return smallest;
}

int ThemeSwatch::preferredHeight() {
    return int(std::ceil(swatchHeight + nameSpacing + QFontMetricsF(nameFont(nameSize)).height()));
}

QSize ThemeSwatch::sizeHint() const { return {100, preferredHeight()}; }

QSize ThemeSwatch::minimumSizeHint() const { return {40, preferredHeight()}; }

void ThemeSwatch::paintEvent(QPaintEvent*) {
    const ThemeTokens& current = ThemeScope::tokensFor(this);
    const ThemeTokens own = tokens(theme_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pressed swatch dims to 0.6 on top of the reveal opacity.
    painter.setOpacity(contentOpacity_ * (isDown() ? 0.6 : 1.0));

    const QRectF swatch(0, 0, width(), swatchHeight);
    QPainterPath shape;
    shape.addRoundedRect(swatch, cornerRadius, cornerRadius);
    painter.fillPath(shape, own.bg);

    const QRectF dot(swatch.center().x() - dotDiameter / 2, swatch.center().y() - dotDiameter / 2, dotDiameter,
                     dotDiameter);
    QLinearGradient gauge(dot.topLeft(), dot.topRight());
    gauge.setColorAt(0, own.gauge[0]);
    gauge.setColorAt(1, own.gauge[1]);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gauge);
    painter.drawEllipse(dot);

    // Borders lie inside the shape: the pen is centred half its width in.
    const qreal line = selected_ ? 2 : 1;
    QColor border = selected_ ? own.accent : withOpacity(Qt::white, 0.12);
    // The focus colour replaces only the plain border; a selected swatch keeps its accent ring
    // even with focus.
    if (showsFocus() && !selected_) border = withOpacity(current.accentText, 0.6);
    const QRectF inset = swatch.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(border, line));
    painter.drawRoundedRect(inset, cornerRadius - line / 2, cornerRadius - line / 2);

    // The name box takes all height below the block, so a taller widget leaves the name
    // top-aligned under it.
    const QRectF nameBox(0, swatchHeight + nameSpacing, width(), height() - swatchHeight - nameSpacing);
    const QFont font = nameFont(nameFontSize(text(), nameBox.width()));
    painter.setFont(font);
    painter.setPen(withOpacity(current.ink, selected_ ? 0.92 : 0.45));
    // Elides after the shrink, so a name too wide even at the smallest size ends in an ellipsis.
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, nameBox.width());
    painter.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop, shown);
}

}  // namespace tallyglass
