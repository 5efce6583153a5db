#pragma once

#include "model/QuotaWindow.h"

namespace tallyglass {

// The colour class of a quota window before a theme picks the actual colour: `muted`
// for a window with nothing to measure, `accent` for the theme's normal colour, then the
// two status colours. Shared by the panel and the plain-text status line.
enum class WindowTone { muted, accent, warning, critical };

// Unlimited windows are muted. A severity from the service wins over the fraction (an
// explicit `normal` does not suppress the fraction rule). Otherwise by the share left,
// 1 − usedFraction in double arithmetic: nothing used or a negative fraction is accent,
// overdrawn is critical, more than half left accent, more than a fifth warning, the rest
// critical — so 0.5 used is already a warning, and 0.8 used (1 − 0.8 falls just under
// 0.2) is critical. No fraction, or one that is not a number, is muted.
WindowTone windowTone(const QuotaWindow& window);

}  // namespace tallyglass
