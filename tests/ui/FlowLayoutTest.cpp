#include "ui/controls/FlowLayout.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <optional>
#include <vector>

namespace tallyglass {
namespace {

using Sizes = std::vector<QSizeF>;
using Corners = std::vector<QPointF>;

struct PlacementCase {
    const char* name;
    Sizes sizes;
    qreal maxX;
    Corners expected;
};

TEST(FlowLayoutTest, PlacesItemsLeftToRightAndWrapsBeforeTheTrailingEdge) {
    const std::vector<PlacementCase> cases{
        // 100 + 6 + 120 + 6 + 150 ends at 382 with x then at 388; 30 more would end at 418.
        // The second line starts 6 below the tallest item of the first (24), not the last.
        {"three share a line, the fourth wraps",
         {{100, 20}, {120, 24}, {150, 20}, {30, 20}},
         400,
         {{0, 0}, {106, 0}, {232, 0}, {0, 30}}},
        {"an item ending exactly on the edge stays", {{194, 20}, {200, 20}}, 400, {{0, 0}, {200, 0}}},
        {"one point over the edge wraps", {{194, 20}, {201, 20}}, 400, {{0, 0}, {0, 26}}},
        {"an over-wide first item is not pushed below an empty line", {{500, 20}, {50, 20}}, 400, {{0, 0}, {0, 26}}},
        {"an over-wide item in the middle takes a line of its own",
         {{100, 20}, {500, 30}, {50, 20}},
         400,
         {{0, 0}, {0, 26}, {0, 62}}},
        {"nothing to place", {}, 400, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlowLayout::placeSubviews(c.sizes, {0, 0}, c.maxX, 6), c.expected) << c.name;
    }
}

TEST(FlowLayoutTest, WrapsRelativeToTheBoundsOrigin) {
    // Bounds from x 10 to 110: the first item sits at the leading edge even though it
    // overhangs, and wrapped lines start at the leading edge again, not at zero.
    const Sizes sizes{{120, 10}, {40, 10}, {40, 10}, {40, 10}};
    EXPECT_EQ(FlowLayout::placeSubviews(sizes, {10, 5}, 110, 4), (Corners{{10, 5}, {10, 19}, {54, 19}, {10, 33}}));
}

TEST(FlowLayoutTest, SizeThatFitsTakesAFiniteProposalAndCountsLines) {
    const Sizes chips{{100, 20}, {120, 24}, {150, 20}, {30, 20}};
    EXPECT_EQ(FlowLayout::sizeThatFits(chips, 400, 6), QSizeF(400, 24 + 6 + 20));
    EXPECT_EQ(FlowLayout::sizeThatFits(chips, 1000, 6), QSizeF(1000, 24));
    // Only the proposed width counts, even when items overhang it.
    EXPECT_EQ(FlowLayout::sizeThatFits(Sizes{{500, 20}}, 400, 6), QSizeF(400, 20));
    EXPECT_EQ(FlowLayout::sizeThatFits(Sizes{}, 400, 6), QSizeF(400, 0));
}

TEST(FlowLayoutTest, SizeThatFitsAnOpenWidthIsOneLineWithATrailingSpacing) {
    const Sizes chips{{100, 20}, {120, 24}, {150, 20}};
    EXPECT_EQ(FlowLayout::sizeThatFits(chips, std::nullopt, 6), QSizeF(388, 24));
    EXPECT_EQ(FlowLayout::sizeThatFits(Sizes{}, std::nullopt, 6), QSizeF(0, 0));
}

// A widget whose preferred size is fixed, standing in for a chip.
QWidget* block(QWidget* parent, int w, int h) {
    auto* widget = new QWidget(parent);
    widget->setFixedSize(w, h);
    return widget;
}

TEST(FlowLayoutTest, LaysOutWidgetsWithMarginsAndSkipsHiddenOnes) {
    QWidget host;
    auto* flow = new FlowLayout(6, &host);
    flow->setContentsMargins(10, 8, 10, 8);
    QWidget* a = block(&host, 100, 20);
    QWidget* hidden = block(&host, 300, 40);
    QWidget* b = block(&host, 120, 24);
    QWidget* c = block(&host, 150, 20);
    QWidget* d = block(&host, 30, 20);
    for (QWidget* w : {a, hidden, b, c, d}) flow->addWidget(w);
    hidden->hide();

    ASSERT_TRUE(host.hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(420), 8 + 24 + 6 + 20 + 8);
    EXPECT_EQ(flow->heightForWidth(2000), 8 + 24 + 8);
    // The flow never forces its parent wider than the parent chooses to be.
    EXPECT_EQ(flow->minimumSize().width(), 20);

    host.resize(420, flow->heightForWidth(420));
    flow->activate();
    flow->setGeometry(host.rect());
    EXPECT_EQ(a->geometry(), QRect(10, 8, 100, 20));
    EXPECT_EQ(b->geometry(), QRect(116, 8, 120, 24));
    EXPECT_EQ(c->geometry(), QRect(242, 8, 150, 20));
    EXPECT_EQ(d->geometry(), QRect(10, 38, 30, 20));
}

}  // namespace
}  // namespace tallyglass
