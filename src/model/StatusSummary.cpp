#include "model/StatusSummary.h"

#include "model/DateTexts.h"
#include "model/ProviderTraits.h"


#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tallyglass {
namespace {


// Whole percent of the allowance left, rounded half away from zero.
long remainingPercent(double usedFraction) {
    return std::lround(std::clamp(1 - usedFraction, 0.0, 1.0) * 100);
}

// "2h05m" for a reset between one second and one day away.
std::optional<std::string> countdown(Date resetsAt, Date now) {
    const double seconds = std::trunc(resetsAt.timeIntervalSince(now));
    // Also refuses NaN, before anything converts it to an integer.
    if (!(seconds >= 1 && seconds <= 86'399)) return std::nullopt;
    const int s = int(seconds);
    char text[16];
    std::snprintf(text, sizeof text, "%dh%02dm", s / 3600, (s % 3600) / 60);
    return std::string(text);
}

}  // namespace

std::string compactSummary(const std::map<ProviderID, ProviderStatus>& statuses, Date now) {
    ProviderID pickedProvider = ProviderID::claude;
    const QuotaWindow* picked = nullptr;
    for (const auto& [id, status] : statuses) {
        if (!status.snapshot) continue;
        // Skips unlimited windows and missing or NaN fractions.
        const QuotaWindow* window = status.snapshot->mostConstrainedWindow();
        if (window == nullptr) continue;
        // Strictly greater: on a tie the service visited first (in ProviderID order) stays.
        if (picked == nullptr || *window->usedFraction > *picked->usedFraction) {
            picked = window;
            pickedProvider = id;
        }
    }
    if (picked == nullptr) return "\u2014";

    std::string text(traits(pickedProvider).trayTag);
    text += ' ';
    text += std::to_string(remainingPercent(*picked->usedFraction));
    text += '%';
    if (picked->resetsAt) {
        if (const auto part = countdown(*picked->resetsAt, now)) {
            text += " \u00b7 ";
            text += *part;
        }
    }
    return text;
}

std::string statusText(const std::map<ProviderID, ProviderStatus>& statuses, ProviderID id) {
    const auto found = statuses.find(id);
    if (found == statuses.end()) return "";
    const ProviderStatus& status = found->second;
    if (status.isLoading && !status.snapshot) return "Refreshing\u2026";
    if (status.error) {
        return status.snapshot ? "Stale \u2014 " + *status.error : *status.error;
    }
    if (!status.snapshot) return "Not connected";
    return "Updated " + DateTexts::shortTime(status.snapshot->fetchedAt);
}

}  // namespace tallyglass
