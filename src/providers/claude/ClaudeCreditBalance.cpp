/*
 * Decodes the prepaid credit body: amount and currency are kept as sent, while
 * auto_reload_settings counts only by its presence and nullness.
 */
#include "providers/claude/ClaudeCreditBalance.h"

namespace tallyglass {

ClaudeCreditBalance ClaudeCreditBalance::decode(const Decoder& d) {
    ClaudeCreditBalance balance;
    balance.amount = d.optional<double>("amount");
    balance.currency = d.optional<std::string>("currency");
    if (d.contains("auto_reload_settings")) {
        balance.autoReloadIsOff = d.member("auto_reload_settings").isNull();
    }
    return balance;
}

}  // namespace tallyglass
