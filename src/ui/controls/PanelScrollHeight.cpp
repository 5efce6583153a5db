#include "ui/controls/PanelScrollHeight.h"

#include <algorithm>

namespace tallyglass {

PanelScrollHeight PanelScrollHeight::forScreen(std::optional<int> visibleScreenHeight) {
    if (!visibleScreenHeight) return {preferredFloor, ceilingWithoutScreen};
    const int ceiling = std::clamp(*visibleScreenHeight - screenReserve, lowestCeiling, highestCeiling);
    // On a small screen the floor gives way to the ceiling: the panel must fit.
    return {std::min(ceiling, preferredFloor), ceiling};
}

int PanelScrollHeight::heightFor(int contentHeight) const {
    return std::clamp(contentHeight, minimum, std::max(minimum, maximum));
}

}  // namespace tallyglass
