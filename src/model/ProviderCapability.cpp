#include "model/ProviderCapability.h"

namespace tallyglass {

ProviderCapability ProviderCapability::decode(const Decoder& d) {
    return {
        .label = d.required<std::string>("label"),
        .symbol = d.required<std::string>("symbol"),
        .isEnabled = d.required<bool>("isEnabled"),
    };
}

nlohmann::json ProviderCapability::toJSON() const {
    return {{"label", label}, {"symbol", symbol}, {"isEnabled", isEnabled}};
}

}  // namespace tallyglass
