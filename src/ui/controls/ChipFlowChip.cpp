#include "ui/controls/ChipFlowChip.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tallyglass {

namespace {
constexpr qreal horizontalPadding = 10;
constexpr qreal verticalPadding = 5;
constexpr qreal symbolTextSpacing = 4;

QFont textFont() { return Fonts::inter(11, QFont::DemiBold); }
QFont symbolFont() { return Fonts::symbols(9); }

// Material Icons draws each glyph in its em square standing on the baseline, so the
// glyph box is one em tall and the font's own line height (which adds a descent) would
// place it too high.
qreal symbolBox(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : 9; }
}  // namespace

ChipFlowChip::ChipFlowChip(QString text, std::optional<std::string> symbol, bool dim, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), symbol_(std::move(symbol)), dim_(dim) {
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChipFlowChip::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    qreal width = metrics.horizontalAdvance(text_);
    qreal height = metrics.height();
    if (symbol_) {
        const QFont symbols = symbolFont();
        width += QFontMetricsF(symbols).horizontalAdvance(symbolGlyph(*symbol_)) + symbolTextSpacing;
        height = std::max(height, symbolBox(symbols));
    }
    return {static_cast<int>(std::ceil(width + 2 * horizontalPadding)),
            static_cast<int>(std::ceil(height + 2 * verticalPadding))};
}

// A chip is never squeezed: the flow gives it a line of its own instead.
QSize ChipFlowChip::minimumSizeHint() const { return sizeHint(); }

void ChipFlowChip::paintEvent(QPaintEvent*) {
    const Colours c = colours(ThemeScope::tokensFor(this));
    QPainter painter(this);
    if (!dim_) {
        paintChip(painter, c);
        return;
    }
    // Composite the finished chip once, at the resolution of the device being painted.
    const qreal dpr = painter.device()->devicePixelRatioF();
    QPixmap layer(size() * dpr);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        paintChip(layerPainter, c);
    }
    painter.setOpacity(dimOpacity);
    painter.drawPixmap(0, 0, layer);
}

void ChipFlowChip::paintChip(QPainter& painter, const Colours& c) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());

    QPainterPath capsule;
    const qreal radius = bounds.height() / 2;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, c.bg);
    // An inner border: the 1-point stroke lies inside the capsule's edge.
    painter.setPen(QPen(c.ring, 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF ringRect = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(ringRect, ringRect.height() / 2, ringRect.height() / 2);

    painter.setPen(c.fg);
    qreal x = horizontalPadding;
    const qreal centreY = bounds.center().y();
    if (symbol_) {
        const QFont symbols = symbolFont();
        const QString glyph = symbolGlyph(*symbol_);
        const qreal box = symbolBox(symbols);
        painter.setFont(symbols);
        painter.drawText(QPointF(x, centreY + box / 2), glyph);
        x += QFontMetricsF(symbols).horizontalAdvance(glyph) + symbolTextSpacing;
    }
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // Centre the text's line box, as a row with centre alignment does.
    const qreal baseline = centreY - metrics.height() / 2 + metrics.ascent();
    painter.drawText(QPointF(x, baseline), text_);
}

}  // namespace tallyglass
