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

// The tray's tooltip: compactSummary, followed by " · via Claude Code" when that figure
// was read with a tool's sign-in; "Not set up yet — click to connect" when no service has
// any sign-in at all.
std::string toolTip(const std::map<ProviderID, ProviderStatus>& statuses, Date now);

// One service's state line: "Refreshing…", "Stale — <error>", "<error>",
// "Not connected" or "Updated <short time>"; empty for a service without a status.
std::string statusText(const std::map<ProviderID, ProviderStatus>& statuses, ProviderID id);

}  // namespace tallyglass
