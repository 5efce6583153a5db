#include "ui/theme/Atmosphere.h"

#include "ui/theme/ThemeTokens.h"

#include <QPainter>
#include <QRadialGradient>

namespace tallyglass::Atmosphere {

namespace {

struct Glow {
    QPointF offset;  // of the glow's centre from the column's centre, y downwards
    qreal radius;    // where the colour has faded out completely
};

// The three glows, first to third blob of the palette.
constexpr Glow glows[3] = {
    {{-190, -240}, 230},
    {{200, 120}, 220},
    {{-40, 380}, 190},
};

}  // namespace

void paint(QPainter& painter, const QRectF& column, const ThemeTokens& t) {
    painter.save();
    painter.fillRect(column, t.bg);
    for (int i = 0; i < 3; ++i) {
        const QPointF centre = column.center() + glows[i].offset;
        QRadialGradient gradient(centre, glows[i].radius);
        QColor clear = t.blobs[i];
        clear.setAlpha(0);
        gradient.setColorAt(0, t.blobs[i]);
        gradient.setColorAt(1, clear);
        // Beyond its radius the gradient pads with the clear end, so filling the whole
        // column draws exactly the glow's disc.
        painter.fillRect(column, gradient);
    }
    QLinearGradient glass(column.topLeft(), column.bottomLeft());
    glass.setColorAt(0, t.glass[0]);
    glass.setColorAt(1, t.glass[1]);
    painter.fillRect(column, glass);
    painter.restore();
}

}  // namespace tallyglass::Atmosphere
