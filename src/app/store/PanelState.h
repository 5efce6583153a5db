#pragma once

#include "model/AppTheme.h"
#include "model/ProviderID.h"

#include <functional>

namespace tallyglass {

// What the panel shows besides the figures: the selected tab and the theme. The theme is
// the user's choice and is kept: every assignment goes to `saveTheme` (which hands it to
// a worker; a preview has none, so previews never touch the user's choice).
//
// Main thread only; its owner (AppModel) tells the views about changes.
class PanelState {
public:
    using SaveTheme = std::function<void(AppTheme theme)>;

    PanelState(AppTheme theme, SaveTheme saveTheme);

    ProviderID selectedTab() const { return selectedTab_; }
    // True when the tab changed.
    bool setSelectedTab(ProviderID id);

    AppTheme theme() const { return theme_; }
    // Saves the choice, changed or not; true when the theme changed.
    bool setTheme(AppTheme theme);

private:
    ProviderID selectedTab_ = ProviderID::claude;
    AppTheme theme_;
    SaveTheme saveTheme_;
};

}  // namespace tallyglass
