/*
 * Paints rowCount skeleton cards stacked with rowSpacing between them, then lets the Shimmer paint
 * once across their whole height. The widget ignores the mouse and has a fixed height derived from
 * the row constants.
 */
#include "ui/card/LoadingRows.h"

#include "ui/controls/Shimmer.h"
#include "ui/theme/ThemeTokens.h"

#include <QPainter>
#include <QPainterPath>

namespace tallyglass {

namespace {
// With 2 rows of 60 (15+12+9+9+15) and one gap of 10, this is 130.
constexpr int totalHeight =
    LoadingRows::rowCount * LoadingRows::rowHeight + (LoadingRows::rowCount - 1) * LoadingRows::rowSpacing;

QPainterPath rounded(const QRectF& r, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

void paintRow(QPainter& painter, const QRectF& row) {
    painter.fillPath(rounded(row, 15), withOpacity(Qt::white, 0.05));
    painter.strokePath(rounded(row.adjusted(0.5, 0.5, -0.5, -0.5), 14.5), QPen(withOpacity(Qt::white, 0.08), 1));
    // Inside a 15px inset, draw a 120×12 title bar, a 9px gap, then a 9px bar the full content
    // width. Adding the insets back gives exactly rowHeight.
    const QRectF content = row.adjusted(15, 15, -15, -15);
    painter.fillPath(rounded(QRectF(content.left(), content.top(), 120, 12), 4), withOpacity(Qt::white, 0.1));
    painter.fillPath(rounded(QRectF(content.left(), content.top() + 12 + 9, content.width(), 9), 4.5),
                     withOpacity(Qt::white, 0.07));
}
}  // namespace

LoadingRows::LoadingRows(QWidget* parent) : QWidget(parent), shimmer_(new Shimmer(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Clicks pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Loading"));
}

QSize LoadingRows::sizeHint() const { return {364, totalHeight}; }

// 150 is the title bar's 120 plus the 15px inset on each side.
QSize LoadingRows::minimumSizeHint() const { return {15 + 120 + 15, totalHeight}; }

void LoadingRows::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < rowCount; ++i) {
        paintRow(painter, QRectF(0, i * (rowHeight + rowSpacing), width(), rowHeight));
    }
    shimmer_->paint(painter, QRectF(0, 0, width(), totalHeight));
}

}  // namespace tallyglass
