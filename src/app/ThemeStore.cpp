#include "app/ThemeStore.h"

namespace tallyglass::ThemeStore {
namespace {

constexpr std::string_view key = "app.theme";

}  // namespace

AppTheme load(const SettingsStore& settings) {
    const auto stored = settings.value(key);
    if (!stored || !stored->is_string()) return AppTheme::ultraviolet;
    return appThemeFromRawValue(stored->get_ref<const std::string&>()).value_or(AppTheme::ultraviolet);
}

void save(SettingsStore& settings, AppTheme theme) {
    settings.setValue(key, std::string(rawValue(theme)));
}

}  // namespace tallyglass::ThemeStore
