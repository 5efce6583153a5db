#pragma once

#include "ui/controls/KeyboardFocus.h"

#include <QAbstractButton>
#include <QFont>
#include <QMargins>

class QPainterPath;

namespace tallyglass {

struct ThemeTokens;

// The "Connect" button: text in the theme's icon ink on a capsule filled with the icon
// gradient (top-leading to bottom-trailing). Disabled, the whole button is drawn at 0.45.
// A shadow, where one is wanted, is the parent's to paint (paintShadow), because it
// reaches beyond the button's own rectangle.
class CapsuleButton : public KeyboardFocusRing<QAbstractButton> {
    Q_OBJECT

public:
    // `padding`: around the text. The font carries any kerning.
    CapsuleButton(const QString& text, QFont font, QMargins padding, QWidget* parent = nullptr);

    // The opacity the button is drawn at now.
    qreal drawnOpacity() const { return isEnabled() ? 1.0 : disabledOpacity; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Paints, through a painter of an ancestor, the shadow of `button` (icon[1] at
    // `opacity`, blurred by `radius`, moved by `offset`).
    static void paintShadow(QPainter& painter, const QWidget& button, const QWidget& painted, const ThemeTokens& t,
                            qreal opacity, qreal radius, QPointF offset);

    static constexpr qreal disabledOpacity = 0.45;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont font_;
    QMargins padding_;
};

}  // namespace tallyglass
