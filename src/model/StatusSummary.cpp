#include "model/StatusSummary.h"

#include "model/DateTexts.h"
#include "model/ProviderTraits.h"
#include "model/SignInSourceText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tallyglass {
namespace {

// Whole percent of the allowance left, rounded half away from zero.
long remainingPercent(double usedFraction) { return std::lround(std::clamp(1 - usedFraction, 0.0, 1.0) * 100); }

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

namespace {

struct Pick {
    ProviderID provider = ProviderID::claude;
    const QuotaWindow* window = nullptr;
};

// The most pressing window across all services.
Pick mostPressing(const std::map<ProviderID, ProviderStatus>& statuses) {
    Pick pick;
    for (const auto& [id, status] : statuses) {
        if (!status.snapshot) continue;
        // Skips unlimited windows and missing or NaN fractions.
        const QuotaWindow* window = status.snapshot->mostConstrainedWindow();
        if (window == nullptr) continue;
        // Strictly greater: on a tie the service visited first (in ProviderID order) stays.
        if (pick.window == nullptr || *window->usedFraction > *pick.window->usedFraction) {
            pick.window = window;
            pick.provider = id;
        }
    }
    return pick;
}

}  // namespace

std::string compactSummary(const std::map<ProviderID, ProviderStatus>& statuses, Date now) {
    const Pick pick = mostPressing(statuses);
    const QuotaWindow* picked = pick.window;
    if (picked == nullptr) return "\u2014";

    std::string text(traits(pick.provider).trayTag);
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

std::string toolTip(const std::map<ProviderID, ProviderStatus>& statuses, Date now) {
    const Pick pick = mostPressing(statuses);
    if (pick.window == nullptr) {
        const bool nothingSetUp =
            !statuses.empty() &&
            std::all_of(statuses.begin(), statuses.end(), [](const auto& entry) { return entry.second.notSetUp; });
        if (nothingSetUp) return "Not set up yet \u2014 click to connect";
        return compactSummary(statuses, now);
    }
    std::string text = compactSummary(statuses, now);
    const ProviderStatus& status = statuses.at(pick.provider);
    if (const auto via = status.source ? SignInSourceText::via(*status.source) : std::nullopt) {
        text += " \u00b7 " + *via;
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
    if (!status.snapshot) return status.notSetUp ? "Not set up yet \u2014 click to connect" : "Not connected";
    return "Updated " + DateTexts::shortTime(status.snapshot->fetchedAt);
}

}  // namespace tallyglass
