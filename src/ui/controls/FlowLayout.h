#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>
#include <span>
#include <vector>

namespace tallyglass {

// Lays its items out left to right at their preferred sizes and starts a new line when
// the next item would cross the trailing edge. Lines are left- and top-aligned, as tall
// as their tallest item, and `spacing` apart; the same spacing separates neighbours on a
// line. An item wider than the whole row gets a line of its own and is never shrunk: it
// overhangs the trailing edge instead. Nothing is cached: every query recomputes the flow
// from the items' current size hints, which are cheap for chips.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(qreal spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    FlowLayout(const FlowLayout&) = delete;
    FlowLayout& operator=(const FlowLayout&) = delete;

    // Qt's integer view of the spacing; the flow itself works in fractional points.
    int spacing() const override;
    void setSpacing(int spacing) override;

    // The flow itself, free of widgets so it can be checked with plain numbers.
    //
    // The size the flow needs for a proposed width; an absent width means "unbounded",
    // in which case everything lies on one line and the width counts one spacing after
    // every item, the last included. A finite proposal is always the width taken.
    static QSizeF sizeThatFits(std::span<const QSizeF> sizes, std::optional<qreal> proposedWidth, qreal spacing);
    // The top-leading corner of every item when the flow starts at `origin` and must
    // wrap before `maxX`.
    static std::vector<QPointF> placeSubviews(std::span<const QSizeF> sizes, QPointF origin, qreal maxX, qreal spacing);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Hidden widgets take no part in the flow, as in Qt's own layouts.
    std::vector<QLayoutItem*> visibleItems() const;
    static std::vector<QSizeF> idealSizes(const std::vector<QLayoutItem*>& items);

    qreal spacing_;
    QList<QLayoutItem*> items_;
};

}  // namespace tallyglass
