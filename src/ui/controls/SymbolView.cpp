/*
 * Shows one named symbol at a fixed size. setSymbol looks up the glyph text with symbolGlyph and
 * repaints. Painting goes through the static paintGlyph, which other code can call to draw a glyph
 * centred on any point.
 */
#include "ui/controls/SymbolView.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <utility>

namespace tallyglass {

SymbolView::SymbolView(std::string_view symbolName, qreal pointSize, ThemeColour colour, QSize frame, QWidget* parent)
    : QWidget(parent), pointSize_(pointSize), colour_(std::move(colour)), frame_(frame) {
    setSymbol(symbolName);
    setFixedSize(frame_);
    // Clicks pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(std::string_view symbolName) {
    symbolName_ = QString::fromUtf8(symbolName.data(), qsizetype(symbolName.size()));
    glyph_ = symbolGlyph(symbolName);
    update();
}

void SymbolView::paintGlyph(QPainter& painter, const QString& glyph, qreal pointSize, QPointF centre) {
    // A nominal size of 16 is drawn at 20.
    const qreal size = pointSize * glyphScale;
    const QFont font = Fonts::symbols(size);
    painter.setFont(font);
    // The icon font's glyph fills its em square above the baseline: centre that square.
    const qreal advance = QFontMetricsF(font).horizontalAdvance(glyph);
    const qreal em = font.pixelSize();
    // Centres horizontally by the advance and puts the baseline half an em below the centre, so
    // the em square above it sits centred.
    painter.drawText(QPointF(centre.x() - advance / 2, centre.y() + em / 2), glyph);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour_(ThemeScope::tokensFor(this)));
    paintGlyph(painter, glyph_, pointSize_, QRectF(rect()).center());
}

}  // namespace tallyglass
