/*
 * Derives the tray icon's label and ring colour from provider statuses. forStatuses() picks the
 * pressing window through StatusReport and fills the face, which text() and ringColor() then read.
 */
#include "shell/TrayIconFace.h"

#include "app/cli/StatusReport.h"
#include "model/StatusSummary.h"
#include "ui/theme/Semantic.h"

namespace tallyglass {

QString TrayIconFace::text() const {
    if (remainingPercent) return QString::number(*remainingPercent);
    return failing ? QStringLiteral("!") : QString();
}

QColor TrayIconFace::ringColor() const {
    if (!remainingPercent) return failing ? Semantic::warning() : QColor(140, 146, 158);
    switch (tone) {
        case WindowTone::muted: return QColor(140, 146, 158);
        case WindowTone::accent: return QColor(64, 170, 255);
        case WindowTone::warning: return Semantic::warning();
        case WindowTone::critical: return Semantic::critical();
    }
    // Reached only for a tone value outside the four cases.
    return QColor(140, 146, 158);
}

TrayIconFace TrayIconFace::forStatuses(const std::map<ProviderID, ProviderStatus>& statuses) {
    const auto pressing = StatusReport::pressingWindow(statuses);
    // Without a pressing window only `failing` is set, so text() shows "!" or nothing.
    if (!pressing) return {.remainingPercent = std::nullopt, .failing = everyServiceFailing(statuses)};
    return {StatusReport::remainingPercent(*pressing->window->usedFraction), windowTone(*pressing->window)};
}

}  // namespace tallyglass
