/*
 * Turns the model's per-service statuses into a rail tab's headline text, its unselected colour
 * and its font. Each lookup goes through find, and a service absent from the map falls back to "—"
 * for the headline and dim ink for the tint.
 */
#include "ui/panel/ProviderRailText.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/WindowTint.h"

#include <algorithm>
#include <cmath>

namespace tallyglass::ProviderRailText {

namespace {

const ProviderStatus* find(const std::map<ProviderID, ProviderStatus>& statuses, ProviderID id) {
    const auto found = statuses.find(id);
    return found == statuses.end() ? nullptr : &found->second;
}

}  // namespace

QString headline(const std::map<ProviderID, ProviderStatus>& statuses, ProviderID id) {
    const ProviderStatus* status = find(statuses, id);
    if (status == nullptr) return QStringLiteral("—");
    // A status without a snapshot shows "!" only when it carries an error.
    if (!status->snapshot) return status->error ? QStringLiteral("!") : QStringLiteral("—");

    const QuotaWindow* window = status->snapshot->mostConstrainedWindow();
    // A fraction that is not a number measures nothing, like an absent one.
    if (window == nullptr || !window->usedFraction || std::isnan(*window->usedFraction)) {
        return QStringLiteral("ok");
    }
    // Worked example: used 0.374 leaves 0.626, shown "63%"; used above 1 clamps to "0%"; used at
    // or below 0 leaves 1 or more and shows "100%" without rounding.
    const double remaining = 1 - *window->usedFraction;
    // std::round rounds halves away from zero.
    const double percent = remaining < 1 ? std::round(std::max(remaining, 0.0) * 100) : 100;
    return QString::number(static_cast<long long>(percent)) + QLatin1Char('%');
}

QColor tint(const std::map<ProviderID, ProviderStatus>& statuses, ProviderID id, const ThemeTokens& t) {
    const ProviderStatus* status = find(statuses, id);
    const QuotaWindow* window =
        status != nullptr && status->snapshot ? status->snapshot->mostConstrainedWindow() : nullptr;
    if (window == nullptr) return withOpacity(t.ink, 0.34);
    const QColor colour = tallyglass::tint(*window, t);
    // Exact colour equality decides: only the accent that tallyglass::tint returns is swapped, and
    // any warning colour passes through unchanged.
    return colour == t.accent ? withOpacity(t.ink, 0.48) : colour;
}

bool isPercentage(const QString& headline) { return headline.endsWith(QLatin1Char('%')); }

// The choice rests only on a trailing '%', so "ok", "!" and "—" all take the smaller word size.
QFont headlineFont(const QString& headline) {
    QFont font =
        isPercentage(headline) ? Fonts::inter(percentageSize, QFont::Bold) : Fonts::inter(wordSize, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
    return font;
}

}  // namespace tallyglass::ProviderRailText
