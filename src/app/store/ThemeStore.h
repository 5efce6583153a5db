#pragma once

#include "app/store/SettingsStore.h"
#include "model/AppTheme.h"

namespace tallyglass::ThemeStore {

inline constexpr std::string_view key = "app.theme";

// The saved choice under "app.theme": "aurora" and "graphite" as such; anything else —
// absent, "ultraviolet", another case or type — is ultraviolet.
AppTheme load(const SettingsStore& settings);
// The stored form: the theme's raw value.
nlohmann::json storedForm(AppTheme theme);
// Writes the stored form under "app.theme".
void save(SettingsStore& settings, AppTheme theme);

}  // namespace tallyglass::ThemeStore
