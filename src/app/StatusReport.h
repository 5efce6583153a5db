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
// "Cursor: <error text>" or "Copilot: Not connected".
std::string serviceLine(ProviderID id, const ProviderStatus& status, Date now);

// A custom-module document for status bars such as Waybar: text (the tray label),
// tooltip (one service line each), class (normal, warning or critical by the pressing
// window's colour rule) and percentage (its share left; absent when nothing is measured).
nlohmann::json waybar(const std::map<ProviderID, ProviderStatus>& statuses, Date now);

// nlohmann's dump, but text that is not UTF-8 (it comes from the services) is replaced
// instead of throwing. indent -1 gives one line.
std::string dump(const nlohmann::json& value, int indent = -1);

}  // namespace tallyglass::StatusReport
