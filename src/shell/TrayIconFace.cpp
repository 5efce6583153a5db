#include "shell/TrayIconFace.h"

#include "app/cli/StatusReport.h"
#include "ui/theme/Semantic.h"

namespace tallyglass {

QString TrayIconFace::text() const { return remainingPercent ? QString::number(*remainingPercent) : QString(); }

QColor TrayIconFace::ringColor() const {
    if (!remainingPercent) return QColor(140, 146, 158);
    switch (tone) {
        case WindowTone::muted: return QColor(140, 146, 158);
        case WindowTone::accent: return QColor(64, 170, 255);
        case WindowTone::warning: return Semantic::warning();
        case WindowTone::critical: return Semantic::critical();
    }
    return QColor(140, 146, 158);
}

TrayIconFace TrayIconFace::forStatuses(const std::map<ProviderID, ProviderStatus>& statuses) {
    const auto pressing = StatusReport::pressingWindow(statuses);
    if (!pressing) return {};
    return {StatusReport::remainingPercent(*pressing->window->usedFraction), windowTone(*pressing->window)};
}

}  // namespace tallyglass
