/*
 * Paints a service's mark as a 34-point rounded tile: a diagonal gradient between the theme's two
 * icon colours, the service's glyph in the icon ink, and a thin brightening rim. A widget's own
 * painting is clipped to its rectangle, and the soft shadow reaches past the tile. So an ancestor
 * paints the shadow through paintShadow, before its children. The tile ignores the mouse, so
 * clicks fall to the widget beneath it.
 */
#include "ui/card/ProviderIconTile.h"

#include "ui/controls/QuotaCardGlow.h"
#include "ui/controls/SymbolView.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/ThemeScope.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tallyglass {

namespace {
// The rim passes a half-point smaller radius so its outline stays concentric with the inset
// rectangle.
QPainterPath tileShape(const QRectF& r, qreal radius = ProviderIconTile::cornerRadius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}
}  // namespace

ProviderIconTile::ProviderIconTile(ProviderID provider, QWidget* parent) : QWidget(parent), provider_(provider) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProviderIconTile::paintShadow(QPainter& painter, const QWidget& tile, const QWidget& painted,
                                   const ThemeTokens& t) {
    if (!tile.isVisibleTo(&painted)) return;
    // The tile's rectangle in the painter's coordinates. A tile whose top-left lies at (5, 8) in
    // `painted` gives (5, 8, 34, 34), and the shadow shape is then drawn 4 points lower, at (5,
    // 12).
    const QRectF r(tile.mapTo(&painted, QPoint(0, 0)), QSizeF(tile.size()));
    paintGlow(painter, tileShape(r.translated(0, 4)), withOpacity(t.icon[1], 0.42), 9);
}

void ProviderIconTile::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();

    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, t.icon[0]);
    fill.setColorAt(1, t.icon[1]);
    painter.fillPath(tileShape(r), fill);

    painter.setPen(t.iconInk);
    SymbolView::paintGlyph(painter, symbolGlyph(providerSymbolName(provider_)), 16, r.center());

    // The rim brightens the gradient below it rather than covering it.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.setPen(QPen(withOpacity(Qt::white, 0.3), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-point inset keeps the 1-point stroke inside the tile's edge rather than half
    // outside it.
    painter.drawPath(tileShape(r.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5));
}

}  // namespace tallyglass
