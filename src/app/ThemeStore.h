#pragma once

#include "app/SettingsStore.h"
#include "model/AppTheme.h"

namespace tallyglass::ThemeStore {

// The saved choice under "app.theme": "aurora" and "graphite" as such; anything else —
// absent, "ultraviolet", another case or type — is ultraviolet.
AppTheme load(const SettingsStore& settings);
// Writes the theme's raw value under "app.theme".
void save(SettingsStore& settings, AppTheme theme);

}  // namespace tallyglass::ThemeStore
