/*
 * Turns the per-service statuses into text and JSON for status bars. pressingWindow picks the one
 * window the tray label is about. waybar builds its class, percentage and alt around that window
 * and puts one serviceLine per service in the tooltip. nextChange tells a follower when the same
 * figures would read differently. Percentages clamp the fraction to 0...1 before rounding.
 */
#include "app/cli/StatusReport.h"

#include "model/DateTexts.h"
#include "model/SignInSourceText.h"
#include "model/StatusSummary.h"
#include "model/WindowTone.h"

#include <algorithm>
#include <cmath>

namespace tallyglass::StatusReport {
namespace {

// The status-bar class names: a muted window reads as normal.
std::string_view cssClass(WindowTone tone) {
    // Muted and accent both read as normal; only warning and critical get classes of their own.
    switch (tone) {
        case WindowTone::muted:
        case WindowTone::accent: return "normal";
        case WindowTone::warning: return "warning";
        case WindowTone::critical: return "critical";
    }
    return "normal";
}

}  // namespace

std::optional<PressingWindow> pressingWindow(const std::map<ProviderID, ProviderStatus>& statuses) {
    std::optional<PressingWindow> pressing;
    // Walks allProviderIDs, not the map, so ties go to the earlier service in that fixed order;
    // services without a snapshot or a most-constrained window are skipped.
    for (const ProviderID id : allProviderIDs) {
        const auto status = statuses.find(id);
        if (status == statuses.end() || !status->second.snapshot) continue;
        const QuotaWindow* window = status->second.snapshot->mostConstrainedWindow();
        if (window == nullptr) continue;
        // Strict > keeps the first of two equal fractions, such as 0.8 and 0.8.
        if (!pressing || *window->usedFraction > *pressing->window->usedFraction) {
            pressing = PressingWindow{id, window};
        }
    }
    return pressing;
}

int remainingPercent(double usedFraction) {
    // Clamped first: a used fraction of 1.2 gives 0, −0.1 gives 100, and 0.25 gives 75.
    return static_cast<int>(std::round(std::clamp(1.0 - usedFraction, 0.0, 1.0) * 100));
}

std::string serviceLine(ProviderID id, const ProviderStatus& status, Date now) {
    // Qualified, because an unqualified name inside StatusReport would find this function itself.
    return tallyglass::serviceLine(id, status, now);
}

// 0.5 gives 50; 1.3 clamps to 100.
int usedPercent(double usedFraction) { return static_cast<int>(std::round(std::clamp(usedFraction, 0.0, 1.0) * 100)); }

nlohmann::json waybar(const std::map<ProviderID, ProviderStatus>& statuses, Date now,
                      const std::optional<std::string>& settingsProblem) {
    // One line per service present in the map, in fixed order, with no trailing newline.
    std::string tooltip;
    for (const ProviderID id : allProviderIDs) {
        const auto status = statuses.find(id);
        if (status == statuses.end()) continue;
        if (!tooltip.empty()) tooltip += '\n';
        tooltip += StatusReport::serviceLine(id, status->second, now);
    }

    // class starts as "normal" for when nothing is measured; percentage and alt are only added
    // when a window is.
    nlohmann::json document = {
        {"text", compactSummary(statuses, now)},
        {"tooltip", tooltip},
        {"class", "normal"},
    };
    if (const auto pressing = pressingWindow(statuses)) {
        const Date fetchedAt = statuses.at(pressing->provider).snapshot->fetchedAt;
        // Only the pressing service's age counts, and stale wins over the tone: fetched 25 minutes
        // ago gives 1500 > 1200, so the class is "stale".
        document["class"] = now.timeIntervalSince(fetchedAt) > staleAfterSeconds
                                ? std::string_view("stale")
                                : cssClass(windowTone(*pressing->window));
        document["percentage"] = usedPercent(*pressing->window->usedFraction);
        document["alt"] = rawValue(pressing->provider);
    }
    // Applied last so it wins over stale and the tone; the text still shows the summary.
    if (settingsProblem) {
        document["class"] = "error";
        document["tooltip"] = *settingsProblem;
    }
    return document;
}

std::optional<Date> nextChange(const std::map<ProviderID, ProviderStatus>& statuses, Date now) {
    const auto pressing = pressingWindow(statuses);
    if (!pressing) return std::nullopt;
    std::optional<double> wait;
    // Keeps the smallest wait that is not negative; a moment already past, such as figures already
    // stale, is ignored.
    const auto sooner = [&](double seconds) {
        if (seconds >= 0 && (!wait || seconds < *wait)) wait = seconds;
    };
    const Date fetchedAt = statuses.at(pressing->provider).snapshot->fetchedAt;
    // Fetched 5 minutes ago gives 1200 − 300 = 900 seconds.
    sooner(staleAfterSeconds - now.timeIntervalSince(fetchedAt));
    if (pressing->window->resetsAt) {
        // The label counts whole seconds (truncated) in hours and minutes, from 86,399
        // seconds ahead down to 1: it changes as `left` drops below a whole minute. The
        // follower redraws a moment after the time returned.
        const double left = pressing->window->resetsAt->timeIntervalSince(now);
        // Worked examples: left 3725.4 gives floor 62, so 3725.4 − 3720 = 5.4 s, when the
        // countdown drops to 62 minutes; left 90000 gives 3600 s, when the label appears; left
        // 30.5 gives 29.5. Under 1 second nothing is added.
        if (left >= 86'400)
            sooner(left - 86'400);
        else if (left >= 60)
            sooner(left - 60 * std::floor(left / 60));
        else if (left >= 1)
            sooner(left - 1);
    }
    // No wait when the figures are already stale and there is no upcoming reset change.
    if (!wait) return std::nullopt;
    return now.addingTimeInterval(*wait);
}

std::string dump(const nlohmann::json& value, int indent) {
    // ensure_ascii false keeps non-ASCII text as UTF-8 bytes, and the replace handler puts U+FFFD
    // for bytes that are not valid UTF-8.
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tallyglass::StatusReport
