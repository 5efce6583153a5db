#pragma once

#include "model/Decoder.h"

#include <optional>
#include <string>

namespace tallyglass {

// Body of the organization's prepaid credit endpoint.
struct ClaudeCreditBalance {
    // Balance in the currency's minor unit (cents for "USD").
    std::optional<double> amount;
    std::optional<std::string> currency;
    // Automatic top-up is not configured. The service says so by sending
    // "auto_reload_settings" as null, and sends its settings object when one is set up, so
    // only the member's presence and nullness matter: absent member -> absent, null ->
    // true, anything else -> false. The settings themselves are never read.
    std::optional<bool> autoReloadIsOff;

    static ClaudeCreditBalance decode(const Decoder& d);
};

}  // namespace tallyglass
