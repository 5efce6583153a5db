#pragma once

#include "model/Date.h"
#include "model/ProviderID.h"
#include "model/ProviderStatus.h"

#include <map>
#include <string>

namespace tallyglass {

// The tray label: the most pressing window across all services as "Cl 17%" (share
// remaining), with " · 2h05m" when it resets within a day; "—" when nothing is measured.
std::string compactSummary(const std::map<ProviderID, ProviderStatus>& statuses, Date now);

// The tray's tooltip. Its first line: compactSummary, followed by " · via Claude Code" when
// that figure was read with a tool's sign-in; "No figures — every service failed" when
// everyServiceFailing. Then one serviceLine per service that has a sign-in (one with none
// found is left out). Only "Not set up yet — click to connect" when no service has any
// sign-in at all.
std::string toolTip(const std::map<ProviderID, ProviderStatus>& statuses, Date now);

// No figure to show because every service that was asked failed: at least one error, no
// figures measured (stale ones included), and no service with figures or an answer still
// to come. Distinct from nothing measured yet (the first refreshes still running, or no
// sign-in anywhere).
bool everyServiceFailing(const std::map<ProviderID, ProviderStatus>& statuses);

// One line about one service: "Claude: Max · Weekly 17% left · resets in 2 hours", with
// " · via Claude Code" when a tool's sign-in served the figures, "Cursor: <error text>",
// "Copilot: Refreshing…", "Copilot: Not set up yet" or "Copilot: Not connected".
std::string serviceLine(ProviderID id, const ProviderStatus& status, Date now);

// One service's state line: "Refreshing…", "Stale — <error>", "<error>",
// "Not connected" or "Updated <short time>"; empty for a service without a status.
std::string statusText(const std::map<ProviderID, ProviderStatus>& statuses, ProviderID id);

}  // namespace tallyglass
