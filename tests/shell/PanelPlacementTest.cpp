#include "shell/PanelPlacement.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

struct PlacementCase {
    const char* name;
    QRect icon;
    QPoint cursor;
    QPoint expected;
};

// A 1920 × 1080 screen with a 32-pixel top panel: the usable area starts at y = 32.
const QRect topPanelArea(0, 32, 1920, 1048);
// The same screen with the panel at the bottom.
const QRect bottomPanelArea(0, 0, 1920, 1048);
const QSize panel(400, 600);

TEST(PanelPlacement, HangsNextToTheAnchorAndStaysInTheUsableArea) {
    const PlacementCase topCases[] = {
        {"centred under the icon", QRect(1000, 4, 24, 24), {}, {811, 32}},
        {"icon near the right edge: pulled left", QRect(1880, 4, 24, 24), {}, {1520, 32}},
        {"icon near the left edge: pushed right", QRect(10, 4, 24, 24), {}, {0, 32}},
        {"no icon geometry: under the cursor", QRect(), {700, 10}, {500, 32}},
        {"cursor inside the area: gap below it", QRect(), {700, 100}, {500, 105}},
        {"cursor low on the screen: panel above it", QRect(), {700, 900}, {500, 296}},
        {"cursor in the corner: clamped both ways", QRect(), {1919, 1079}, {1520, 475}},
    };
    for (const auto& c : topCases) {
        EXPECT_EQ(PanelPlacement::place(panel, c.icon, c.cursor, topPanelArea), c.expected) << c.name;
    }
    // A bottom panel: the icon below the usable area, the panel stands above it.
    EXPECT_EQ(PanelPlacement::place(panel, QRect(1000, 1052, 24, 24), {}, bottomPanelArea), QPoint(811, 448));
    // A side panel on the left (the usable area starts at x = 48): clamped right of it.
    EXPECT_EQ(PanelPlacement::place(panel, QRect(12, 200, 24, 24), {}, QRect(48, 0, 1872, 1080)), QPoint(48, 228));
}

TEST(PanelPlacement, APanelLargerThanTheAreaKeepsItsTopLeftCornerInside) {
    EXPECT_EQ(PanelPlacement::place(QSize(400, 1200), QRect(1000, 4, 24, 24), {}, topPanelArea), QPoint(811, 32));
    EXPECT_EQ(PanelPlacement::place(QSize(400, 1200), QRect(), {700, 1000}, bottomPanelArea), QPoint(500, 0));
    EXPECT_EQ(PanelPlacement::place(QSize(2000, 300), QRect(), {700, 10}, topPanelArea), QPoint(0, 32));
}

TEST(PanelPlacement, ScreensThatDoNotStartAtTheOrigin) {
    // A second monitor to the right of the first, its panel on top.
    const QRect second(1920, 28, 2560, 1412);
    EXPECT_EQ(PanelPlacement::place(panel, QRect(4400, 2, 24, 24), {}, second), QPoint(4080, 30));
    EXPECT_EQ(PanelPlacement::place(panel, QRect(), {1925, 5}, second), QPoint(1920, 28));
}

}  // namespace
}  // namespace tallyglass
