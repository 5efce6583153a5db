/*
 * Wraps items into left-aligned lines at their size hints. Two static routines hold all the
 * arithmetic: sizeThatFits measures and placeSubviews positions. Both use the same wrap rule, so
 * heightForWidth agrees with where setGeometry puts the items. Every query first drops empty
 * (hidden) items and reads fresh size hints. The layout owns its items and deletes them when it is
 * destroyed.
 */
#include "ui/controls/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tallyglass {

FlowLayout::FlowLayout(qreal spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

// Example: widths 40, 50 and 30, all 20 high, width 100, spacing 6. 40 fits (x = 46), 46 + 50 = 96
// fits (x = 102), 102 + 30 exceeds 100, so it wraps (y = 26), giving 100 by 46.
QSizeF FlowLayout::sizeThatFits(std::span<const QSizeF> sizes, std::optional<qreal> proposedWidth, qreal spacing) {
    qreal x = 0, y = 0, lineHeight = 0;
    for (const QSizeF& size : sizes) {
        // The x > 0 guard keeps an over-wide item on the line it starts instead of
        // leaving an empty line in front of it.
        if (proposedWidth && x + size.width() > *proposedWidth && x > 0) {
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
        }
        // x includes the gap after each item, so the next wrap test already counts that gap.
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    // The height is the finished lines plus the last line. No items give a height of 0.
    return {proposedWidth ? *proposedWidth : x, y + lineHeight};
}

std::vector<QPointF> FlowLayout::placeSubviews(std::span<const QSizeF> sizes, QPointF origin, qreal maxX,
                                               qreal spacing) {
    std::vector<QPointF> corners;
    corners.reserve(sizes.size());
    qreal x = origin.x(), y = origin.y(), lineHeight = 0;
    for (const QSizeF& size : sizes) {
        // This is the same test as in sizeThatFits, measured from the origin, so the first item on
        // a line never wraps.
        if (x + size.width() > maxX && x > origin.x()) {
            x = origin.x();
            y += lineHeight + spacing;
            lineHeight = 0;
        }
        corners.emplace_back(x, y);
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    return corners;
}

// Qt's API takes whole numbers: a spacing of 6.4 reports 6 while the flow keeps 6.4.
int FlowLayout::spacing() const { return qRound(spacing_); }

void FlowLayout::setSpacing(int spacing) {
    spacing_ = spacing;
    // Invalidating makes the parent lay the items out again at the new spacing.
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

// QList::value returns null for an index out of range, which is what QLayout::itemAt must return
// there.
QLayoutItem* FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    // Returning null past the end is what stops the destructor's loop.
    if (index < 0 || index >= items_.size()) return nullptr;
    return items_.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const auto sizes = idealSizes(visibleItems());
    // Clamped at 0, so margins wider than the width never propose a negative width.
    const qreal inner = std::max(0, width - m.left() - m.right());
    const QSizeF fit = sizeThatFits(sizes, inner, spacing_);
    return static_cast<int>(std::ceil(fit.height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
    // Unbounded: the one-line size, which is what the flow would like best.
    const QMargins m = contentsMargins();
    const QSizeF fit = sizeThatFits(idealSizes(visibleItems()), std::nullopt, spacing_);
    return QSize(static_cast<int>(std::ceil(fit.width())), static_cast<int>(std::ceil(fit.height()))).grownBy(m);
}

QSize FlowLayout::minimumSize() const {
    // The flow accepts any width (over-wide items overhang), so it never forces its
    // parent wider; the height it needs at a given width comes from heightForWidth.
    const QMargins m = contentsMargins();
    qreal tallest = 0;
    for (const QSizeF& size : idealSizes(visibleItems())) tallest = std::max(tallest, size.height());
    return QSize(0, static_cast<int>(std::ceil(tallest))).grownBy(m);
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const auto items = visibleItems();
    const auto sizes = idealSizes(items);
    // QRect::right() is one short of the trailing edge; the flow wants the edge itself.
    const auto corners = placeSubviews(sizes, inner.topLeft(), inner.x() + inner.width(), spacing_);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // toAlignedRect takes the smallest whole-pixel rect containing the fractional one, so
        // rounding never makes an item smaller.
        items[i]->setGeometry(QRectF(corners[i], sizes[i]).toAlignedRect());
    }
}

std::vector<QLayoutItem*> FlowLayout::visibleItems() const {
    std::vector<QLayoutItem*> visible;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) visible.push_back(item);
    }
    return visible;
}

std::vector<QSizeF> FlowLayout::idealSizes(const std::vector<QLayoutItem*>& items) {
    std::vector<QSizeF> sizes;
    sizes.reserve(items.size());
    for (QLayoutItem* item : items) sizes.emplace_back(item->sizeHint());
    return sizes;
}

}  // namespace tallyglass
