#pragma once

#include "model/Date.h"
#include "model/ProviderID.h"
#include "model/ProviderStatus.h"
#include "model/QuotaWindow.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

// Texts and JSON documents about the statuses for the command line and status bars.
namespace tallyglass::StatusReport {

// The window the tray label is about: across the services in their fixed order, the
// most constrained window with the largest used fraction (the first one on ties).
struct PressingWindow {
    ProviderID provider;
    const QuotaWindow* window;
};
std::optional<PressingWindow> pressingWindow(const std::map<ProviderID, ProviderStatus>& statuses);

// The share left as a whole percentage, 0...100 (1 − usedFraction, rounded half away
// from zero), the number the tray label shows.
int remainingPercent(double usedFraction);

// One line about one service: "Claude: Max · Weekly 17% left · resets in 2 hours",
// with " · via Claude Code" when a tool's sign-in served the figures, "Cursor: <error
// text>" or "Copilot: Not connected".
std::string serviceLine(ProviderID id, const ProviderStatus& status, Date now);

// Figures older than this were not refreshed by a running tray program: it retries every
// service at least every 15 minutes, even while backing off after failures.
inline constexpr double staleAfterSeconds = 20 * 60;

// A custom-module document for status bars such as Waybar: text (the tray label),
// tooltip (one service line each), class, and — when a window is measured — percentage
// (the pressing window's share used, 0...100, for format-icons) and alt (its service).
// class: "error" when `settingsProblem` says the cached figures cannot be read, "stale"
// when the pressing window's figures are older than staleAfterSeconds, else normal,
// warning or critical by that window's colour rule (normal when nothing is measured).
nlohmann::json waybar(const std::map<ProviderID, ProviderStatus>& statuses, Date now,
                      const std::optional<std::string>& settingsProblem = std::nullopt);

// The next moment at which the tray label or the waybar class would read differently
// with the same figures: the countdown's next minute, its appearance a day before the
// reset, or the figures turning stale. None when nothing changes by time alone.
std::optional<Date> nextChange(const std::map<ProviderID, ProviderStatus>& statuses, Date now);

// The share used as a whole percentage, 0...100, rounded half away from zero.
int usedPercent(double usedFraction);

// nlohmann's dump, but text that is not UTF-8 (it comes from the services) is replaced
// instead of throwing. indent -1 gives one line.
std::string dump(const nlohmann::json& value, int indent = -1);

}  // namespace tallyglass::StatusReport
