/*
 * Turns a quota window's tone into a colour: muted and accent come from the palette, warning and
 * critical from Semantic.
 */
#include "ui/theme/WindowTint.h"

#include "model/WindowTone.h"
#include "ui/theme/Semantic.h"

namespace tallyglass {

QColor tint(const QuotaWindow& window, const ThemeTokens& t) {
    switch (windowTone(window)) {
        case WindowTone::muted: return withOpacity(t.ink, 0.45);
        case WindowTone::accent: return t.accent;
        case WindowTone::warning: return Semantic::warning();
        case WindowTone::critical: return Semantic::critical();
    }
    // A tone outside the enumerators is drawn as muted.
    return withOpacity(t.ink, 0.45);
}

}  // namespace tallyglass
