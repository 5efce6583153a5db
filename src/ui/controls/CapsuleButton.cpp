/*
 * Draws a capsule-shaped button filled with the theme's icon gradient, with centred text and an
 * inset ring while showsFocus() holds. Its size is the text measured in font_ plus the padding. An
 * ancestor paints the shadow through paintShadow, which maps the button's rectangle into the
 * ancestor's coordinates. changeEvent repaints the parent when the enabled state changes, so the
 * shadow's opacity follows.
 */
#include "ui/controls/CapsuleButton.h"

#include "ui/controls/QuotaCardGlow.h"
#include "ui/theme/ThemeScope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace tallyglass {

namespace {
QPainterPath capsule(const QRectF& r) {
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return path;
}
}  // namespace

CapsuleButton::CapsuleButton(const QString& text, QFont font, QMargins padding, QWidget* parent)
    : KeyboardFocusRing<QAbstractButton>(parent), font_(std::move(font)), padding_(padding) {
    setText(text);
    setAccessibleName(text);
    setFont(font_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CapsuleButton::sizeHint() const {
    // Text width and line height are rounded up before the padding is added. A text 52.3 wide and
    // 15.2 high with padding 16/8 gives 53 + 32 = 85 by 16 + 16 = 32.
    const QFontMetricsF metrics(font_);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + padding_.left() + padding_.right(),
            static_cast<int>(std::ceil(metrics.height())) + padding_.top() + padding_.bottom()};
}

void CapsuleButton::paintShadow(QPainter& painter, const QWidget& button, const QWidget& painted, const ThemeTokens& t,
                                qreal opacity, qreal radius, QPointF offset) {
    // A button hidden relative to the painted ancestor casts no shadow.
    if (!button.isVisibleTo(&painted)) return;
    const QRectF r(button.mapTo(&painted, QPoint(0, 0)), QSizeF(button.size()));
    // A disabled button's shadow is scaled by the same 0.45 as the button itself.
    const qreal drawn = button.isEnabled() ? 1.0 : disabledOpacity;
    paintGlow(painter, capsule(r.translated(offset)), withOpacity(t.icon[1], opacity * drawn), radius);
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressing multiplies in 0.8, so a pressed disabled button would draw at 0.45 × 0.8 = 0.36.
    painter.setOpacity(drawnOpacity() * (isDown() ? 0.8 : 1.0));

    const QRectF r = rect();
    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, t.icon[0]);
    fill.setColorAt(1, t.icon[1]);
    painter.fillPath(capsule(r), fill);

    painter.setFont(font_);
    painter.setPen(t.iconInk);
    painter.drawText(r, Qt::AlignCenter, text());

    if (showsFocus()) {
        painter.setOpacity(0.7);
        painter.setPen(QPen(t.iconInk, 1));
        painter.setBrush(Qt::NoBrush);
        // The ring is inset by 2, so its 1-point stroke stays inside the widget's rectangle.
        painter.drawPath(capsule(r.adjusted(2, 2, -2, -2)));
    }
}

void CapsuleButton::changeEvent(QEvent* event) {
    // The parent's shadow follows the enabled state.
    if (event->type() == QEvent::EnabledChange && parentWidget() != nullptr) parentWidget()->update();
    // The base class still handles the event after the parent's repaint is requested.
    QAbstractButton::changeEvent(event);
}

}  // namespace tallyglass
