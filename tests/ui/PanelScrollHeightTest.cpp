// How tall the panel's scroller may grow on screens of different heights.

#include "ui/controls/PanelScrollHeight.h"

#include <gtest/gtest.h>

#include <optional>

namespace tallyglass {
namespace {

TEST(PanelScrollHeightTest, LimitsFollowTheScreen) {
    struct Row {
        std::optional<int> screen;
        int minimum;
        int maximum;
    };
    const Row rows[] = {
        {700, 460, 480},  // room for the usual floor, a little more at most
        {500, 320, 320},  // a small screen: the ceiling's floor, exactly
        {100, 320, 320},  // smaller still: never below 320
        {600, 380, 380},  // the floor gives way to the ceiling
        {680, 460, 460},          {900, 460, 680}, {1140, 460, 920}, {2160, 460, 920},  // a tall screen: capped
        {std::nullopt, 460, 680},                                                       // no screen at all
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screen ? std::to_string(*row.screen) : "no screen");
        const PanelScrollHeight limits = PanelScrollHeight::forScreen(row.screen);
        EXPECT_EQ(limits.minimum, row.minimum);
        EXPECT_EQ(limits.maximum, row.maximum);
    }
}

TEST(PanelScrollHeightTest, AreaIsAsTallAsItsContentWithinTheLimits) {
    const PanelScrollHeight onA700Screen = PanelScrollHeight::forScreen(700);
    EXPECT_EQ(onA700Screen.heightFor(120), 460);
    EXPECT_EQ(onA700Screen.heightFor(470), 470);
    EXPECT_EQ(onA700Screen.heightFor(2000), 480);
    const PanelScrollHeight onA500Screen = PanelScrollHeight::forScreen(500);
    for (int content : {0, 320, 321, 5000}) EXPECT_EQ(onA500Screen.heightFor(content), 320);
}

}  // namespace
}  // namespace tallyglass
