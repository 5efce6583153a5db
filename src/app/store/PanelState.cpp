#include "app/store/PanelState.h"

#include <utility>

namespace tallyglass {

PanelState::PanelState(AppTheme theme, SaveTheme saveTheme) : theme_(theme), saveTheme_(std::move(saveTheme)) {}

bool PanelState::setSelectedTab(ProviderID id) {
    if (selectedTab_ == id) return false;
    selectedTab_ = id;
    return true;
}

bool PanelState::setTheme(AppTheme theme) {
    if (saveTheme_) saveTheme_(theme);
    if (theme_ == theme) return false;
    theme_ = theme;
    return true;
}

}  // namespace tallyglass
