#pragma once

#include "model/QuotaWindow.h"

#include <string_view>

namespace tallyglass {

// The colour class of a quota window, before any theme picks the actual colour:
// `neutral` for a window with nothing to measure (unlimited, or no used fraction),
// `normal` for the theme's accent, then `warning` and `critical`.
enum class WindowTone { neutral, normal, warning, critical };

// A severity from the service wins (an explicit `normal` does not suppress the rule);
// otherwise by the share left, 1 − usedFraction in double arithmetic: more than half
// left is normal, more than a fifth warning, the rest critical — so 0.5 used is already
// a warning and 0.8 used (1 − 0.8 falls just under 0.2) is critical. Nothing used or a
// negative fraction is normal; overdrawn is critical.
WindowTone windowTone(const QuotaWindow& window);

// "normal", "warning", "critical" (neutral reads "normal"): CSS class names for status bars.
std::string_view cssClass(WindowTone tone);

}  // namespace tallyglass
