#include "app/WindowTone.h"

namespace tallyglass {

WindowTone windowTone(const QuotaWindow& window) {
    if (window.isUnlimited) return WindowTone::neutral;
    if (window.severity == QuotaSeverity::warning) return WindowTone::warning;
    if (window.severity == QuotaSeverity::critical) return WindowTone::critical;
    if (!window.usedFraction) return WindowTone::neutral;
    const double remaining = 1.0 - *window.usedFraction;
    if (remaining >= 1) return WindowTone::normal;
    if (remaining < 0) return WindowTone::critical;
    if (remaining > 0.5) return WindowTone::normal;
    if (remaining > 0.2) return WindowTone::warning;
    return WindowTone::critical;
}

std::string_view cssClass(WindowTone tone) {
    switch (tone) {
    case WindowTone::neutral:
    case WindowTone::normal: return "normal";
    case WindowTone::warning: return "warning";
    case WindowTone::critical: return "critical";
    }
    return "normal";
}

}  // namespace tallyglass
