/*
 * Turns a map of service statuses into the tray label, the tray tooltip and per-service state
 * lines. mostPressing picks the window with the highest used fraction across services.
 * compactSummary formats that window as a tag, the percent left and an optional countdown. toolTip
 * puts that line, or a failure line when everyServiceFailing holds, above one serviceLine per
 * set-up service. Nothing is stored between calls: each call reads only the map and the `now`
 * passed to it.
 */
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
    // Truncating before the range check means 0.9 s counts as 0 and is refused, while 7500.7 s
    // becomes 7500, which prints as 2 hours and 300/60 = 5 minutes, "2h05m".
    const double seconds = std::trunc(resetsAt.timeIntervalSince(now));
    // Also refuses NaN, before anything converts it to an integer.
    if (!(seconds >= 1 && seconds <= 86'399)) return std::nullopt;
    // The range check above keeps the value within int range.
    const int s = int(seconds);
    char text[16];
    // At most 86 399 s, so the longest text is "23h59m", well inside the 16-byte buffer.
    std::snprintf(text, sizeof text, "%dh%02dm", s / 3600, (s % 3600) / 60);
    return std::string(text);
}

}  // namespace

namespace {

// provider only means something once window is non-null; the claude default is never read on its
// own.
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
    // No service has a limited window with a fraction, so only the dash shows.
    if (picked == nullptr) return "\u2014";

    std::string text(traits(pick.provider).trayTag);
    text += ' ';
    // For example, a used fraction of 0.83 gives lround(0.17 * 100) = 17, so the text reads "<tag>
    // 17%".
    text += std::to_string(remainingPercent(*picked->usedFraction));
    text += '%';
    if (picked->resetsAt) {
        // A reset in the past, less than a second away or a day or more away gives no countdown,
        // so the " · " suffix is left off.
        if (const auto part = countdown(*picked->resetsAt, now)) {
            text += " \u00b7 ";
            text += *part;
        }
    }
    return text;
}

std::string toolTip(const std::map<ProviderID, ProviderStatus>& statuses, Date now) {
    // all_of is true on an empty map, so without the emptiness test an empty map would ask to
    // connect. Here it falls through to "—" with no service lines.
    const bool nothingSetUp = !statuses.empty() && std::all_of(statuses.begin(), statuses.end(),
                                                               [](const auto& entry) { return entry.second.notSetUp; });
    if (nothingSetUp) return "Not set up yet \u2014 click to connect";

    std::string text;
    if (everyServiceFailing(statuses)) {
        text = "No figures \u2014 every service failed";
    } else {
        text = compactSummary(statuses, now);
        // compactSummary returns only text, so the same pick is computed again to learn which
        // service's sign-in to name.
        const Pick pick = mostPressing(statuses);
        // at() cannot miss, because pick.provider was taken from this map's keys whenever a window
        // was picked.
        const ProviderStatus* pressing = pick.window != nullptr ? &statuses.at(pick.provider) : nullptr;
        if (const auto via = pressing && pressing->source ? SignInSourceText::via(*pressing->source) : std::nullopt) {
            text += " \u00b7 " + *via;
        }
    }
    // Each service's own state, so a hover tells which one failed and why.
    for (const auto& [id, status] : statuses) {
        if (status.notSetUp) continue;
        text += '\n';
        text += serviceLine(id, status, now);
    }
    return text;
}

// An errored service with a usable window still has stale figures to show, so the answer is false.
// An idle service with no figures and no error is skipped. For example, {one errored, one idle
// with no snapshot} gives true, while an empty map gives false.
bool everyServiceFailing(const std::map<ProviderID, ProviderStatus>& statuses) {
    bool anyError = false;
    for (const auto& [id, status] : statuses) {
        if (status.error) {
            anyError = true;
            if (status.snapshot && status.snapshot->mostConstrainedWindow() != nullptr) return false;
            continue;
        }
        // Figures, or an answer still to come. (Idle without figures: nothing to ask.)
        if (status.snapshot || status.isLoading) return false;
    }
    return anyError;
}

std::string serviceLine(ProviderID id, const ProviderStatus& status, Date now) {
    std::string line = std::string(displayName(id)) + ": ";
    // An error outranks any snapshot, so stale figures are not repeated in this line.
    if (status.error) return line + *status.error;
    if (!status.snapshot) {
        if (status.isLoading) return line + "Refreshing\u2026";
        return line + (status.notSetUp ? "Not set up yet" : "Not connected");
    }

    std::string details;
    const auto add = [&](const std::string& part) {
        if (!details.empty()) details += " \u00b7 ";
        details += part;
    };
    if (status.snapshot->plan) add(*status.snapshot->plan);
    if (const QuotaWindow* window = status.snapshot->mostConstrainedWindow()) {
        add(window->label + " " + std::to_string(remainingPercent(*window->usedFraction)) + "% left");
        // A reset time that is now or already past is left out, rather than shown as a past
        // relative time.
        if (window->resetsAt && *window->resetsAt > now) {
            add("resets " + DateTexts::relative(*window->resetsAt, now));
        }
    } else {
        add("no limited allowance");
    }
    // Named as the first line of the tray's tooltip names it.
    if (const auto via = status.source ? SignInSourceText::via(*status.source) : std::nullopt) add(*via);
    return line + details;
}

std::string statusText(const std::map<ProviderID, ProviderStatus>& statuses, ProviderID id) {
    const auto found = statuses.find(id);
    if (found == statuses.end()) return "";
    const ProviderStatus& status = found->second;
    // Loading is checked before the error, so a service that is refreshing with an old error and
    // no figures reads "Refreshing…".
    if (status.isLoading && !status.snapshot) return "Refreshing\u2026";
    if (status.error) {
        return status.snapshot ? "Stale \u2014 " + *status.error : *status.error;
    }
    // Reached only with no error, no snapshot and no refresh under way.
    if (!status.snapshot) return status.notSetUp ? "Not set up yet \u2014 click to connect" : "Not connected";
    return "Updated " + DateTexts::shortTime(status.snapshot->fetchedAt);
}

}  // namespace tallyglass
