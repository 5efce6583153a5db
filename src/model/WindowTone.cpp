/*
 * Maps a quota window to a tone by checking rules in a fixed order: the unlimited flag, then the
 * service's severity, then the share left. The first rule that matches decides.
 */
#include "model/WindowTone.h"

#include <cmath>

namespace tallyglass {

WindowTone windowTone(const QuotaWindow& window) {
    if (window.isUnlimited) return WindowTone::muted;
    if (window.severity == QuotaSeverity::warning) return WindowTone::warning;
    if (window.severity == QuotaSeverity::critical) return WindowTone::critical;
    if (!window.usedFraction) return WindowTone::muted;
    // NaN would fail every comparison below and land on critical; it measures nothing.
    if (std::isnan(*window.usedFraction)) return WindowTone::muted;
    const double remaining = 1.0 - *window.usedFraction;
    if (remaining >= 1) return WindowTone::accent;
    if (remaining < 0) return WindowTone::critical;
    if (remaining > 0.5) return WindowTone::accent;
    // For example, 0.75 used leaves 0.25, which is above 0.2, so the tone is warning.
    if (remaining > 0.2) return WindowTone::warning;
    return WindowTone::critical;
}

}  // namespace tallyglass
