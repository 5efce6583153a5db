/*
 * Keeps the theme as its raw value under "app.theme".
 */
#include "app/store/ThemeStore.h"

namespace tallyglass::ThemeStore {

AppTheme load(const SettingsStore& settings) {
    const auto stored = settings.value(key);
    // get_ref throws on non-strings, so the type is checked first.
    if (!stored || !stored->is_string()) return AppTheme::ultraviolet;
    return appThemeFromRawValue(stored->get_ref<const std::string&>()).value_or(AppTheme::ultraviolet);
}

nlohmann::json storedForm(AppTheme theme) { return std::string(rawValue(theme)); }

void save(SettingsStore& settings, AppTheme theme) { settings.setValue(key, storedForm(theme)); }

}  // namespace tallyglass::ThemeStore
