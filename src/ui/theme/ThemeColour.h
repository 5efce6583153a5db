#pragma once

#include "ui/theme/ThemeTokens.h"

#include <QColor>

#include <functional>

namespace tallyglass {

// A colour chosen from the current palette at paint time ("ink at 0.48", "the warning
// colour"), so a widget follows theme switches and their animation without storing colours.
using ThemeColour = std::function<QColor(const ThemeTokens&)>;

// The token at an opacity.
inline ThemeColour tokenColour(QColor ThemeTokens::*token, double opacity = 1) {
    return [token, opacity](const ThemeTokens& t) { return withOpacity(t.*token, opacity); };
}

// A colour that is the same in every theme.
inline ThemeColour fixedColour(QColor colour) {
    return [colour](const ThemeTokens&) { return colour; };
}

}  // namespace tallyglass
