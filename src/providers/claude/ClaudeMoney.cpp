/*
 * Decodes a minor-unit amount and scales it to major units: amount_minor 1111 with no exponent is
 * divided by 10^2 and gives 11.11, while exponent 0 keeps 1111.
 */
#include "providers/claude/ClaudeMoney.h"

#include <cmath>

namespace tallyglass {

std::optional<double> ClaudeMoney::majorValue() const {
    if (!amountMinor) return std::nullopt;
    return *amountMinor / std::pow(10.0, exponent.value_or(2));
}

ClaudeMoney ClaudeMoney::decode(const Decoder& d) {
    ClaudeMoney money;
    money.amountMinor = d.optional<double>("amount_minor");
    money.exponent = d.optional<int>("exponent");
    return money;
}

}  // namespace tallyglass
