#include "model/AppTheme.h"

namespace tallyglass {

std::string_view rawValue(AppTheme theme) {
    switch (theme) {
        case AppTheme::ultraviolet: return "ultraviolet";
        case AppTheme::aurora: return "aurora";
        case AppTheme::graphite: return "graphite";
    }
    return "ultraviolet";
}

std::optional<AppTheme> appThemeFromRawValue(std::string_view raw) {
    for (AppTheme theme : allAppThemes) {
        if (rawValue(theme) == raw) return theme;
    }
    return std::nullopt;
}

std::string_view displayName(AppTheme theme) {
    switch (theme) {
        case AppTheme::ultraviolet: return "Ultraviolet";
        case AppTheme::aurora: return "Aurora";
        case AppTheme::graphite: return "Graphite";
    }
    return "Ultraviolet";
}

std::string appThemeRawValueList(std::string_view separator) {
    std::string list;
    for (const AppTheme theme : allAppThemes) {
        if (!list.empty()) list += separator;
        list += rawValue(theme);
    }
    return list;
}

}  // namespace tallyglass
