#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// The colour themes of the panel, in the order the theme picker shows them.
enum class AppTheme { ultraviolet, aurora, graphite };

inline constexpr std::array<AppTheme, 3> allAppThemes{AppTheme::ultraviolet, AppTheme::aurora, AppTheme::graphite};

// "ultraviolet", "aurora", "graphite": the stored form of the choice.
std::string_view rawValue(AppTheme theme);
// Exact, case-sensitive match of a raw value.
std::optional<AppTheme> appThemeFromRawValue(std::string_view raw);
// Every raw value joined by `separator`, in picker order, for help and error texts.
std::string appThemeRawValueList(std::string_view separator);
// "Ultraviolet", "Aurora", "Graphite": shown only by the theme picker.
std::string_view displayName(AppTheme theme);

}  // namespace tallyglass
