#pragma once

#include <QColor>
#include <QFocusEvent>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <Qt>

#include <algorithm>

namespace tallyglass {

// Whether focus arrived by keyboard.
inline bool isKeyboardFocusReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// The ring every control draws while it has keyboard focus: a solid 1.5-point line in
// the theme's `accentText` (pass it as `colour`), just inside `bounds`, following the
// control's own corner radius. Solid and bright, so it reads on every theme's glass.
inline void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal radius, const QColor& colour) {
    painter.save();
    painter.setClipping(false);
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, 1.5));
    const QRectF ring = bounds.adjusted(0.75, 0.75, -0.75, -0.75);
    const qreal r = std::max<qreal>(0, radius - 0.75);
    painter.drawRoundedRect(ring, r, r);
    painter.restore();
}

// A button that draws its focus ring only when the focus came from the keyboard: a panel
// that opens hands focus to its first focusable button, and a ring there at every opening
// would look like a selection nobody made. `Button` is the Qt button class it extends.
template <class Button>
class KeyboardFocusRing : public Button {
public:
    using Button::Button;

    // Whether to draw the focus ring now.
    bool showsFocus() const { return this->hasFocus() && keyboardFocus_; }

protected:
    void focusInEvent(QFocusEvent* event) override {
        keyboardFocus_ = isKeyboardFocusReason(event->reason());
        Button::focusInEvent(event);
    }

private:
    bool keyboardFocus_ = false;
};

}  // namespace tallyglass
