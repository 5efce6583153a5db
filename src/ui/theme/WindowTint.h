#pragma once

#include "model/QuotaWindow.h"
#include "ui/theme/ThemeTokens.h"

#include <QColor>

namespace tallyglass {

// The colour that stands for one quota window in the rail and on its card: the window's
// tone (model/WindowTone.h) in the palette `t` — muted is ink at 0.45, accent the theme's
// accent, warning and critical the Semantic colours.
QColor tint(const QuotaWindow& window, const ThemeTokens& t);

}  // namespace tallyglass
