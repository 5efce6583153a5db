#pragma once

#include <optional>

namespace tallyglass {

// How tall the panel's scroll area around the provider card may be. The panel opens below
// the tray, so the limit follows the height of the screen: the screen's usable height less
// room for the header, rail and footer, kept between a floor that still shows a useful
// part of a card and a ceiling beyond which a taller panel only gets harder to take in.
struct PanelScrollHeight {
    int minimum = 0;
    int maximum = 0;

    // The limits on a screen whose usable height (without panels and docks) is
    // `visibleScreenHeight` points; none when there is no screen at all.
    static PanelScrollHeight forScreen(std::optional<int> visibleScreenHeight);

    // The height of the area for content `contentHeight` points tall: as tall as the
    // content within the limits, scrolling beyond the upper one.
    int heightFor(int contentHeight) const;

    static constexpr int screenReserve = 220;
    static constexpr int lowestCeiling = 320;
    static constexpr int highestCeiling = 920;
    static constexpr int preferredFloor = 460;
    static constexpr int ceilingWithoutScreen = 680;
};

}  // namespace tallyglass
