#include "model/Overage.h"

namespace tallyglass {

Overage Overage::decode(const Decoder& d) {
    return {
        .count = d.required<double>("count"),
        .permitted = d.required<bool>("permitted"),
        .entitlement = d.optional<double>("entitlement"),
    };
}

nlohmann::json Overage::toJSON() const {
    nlohmann::json json{{"count", count}, {"permitted", permitted}};
    if (entitlement) json["entitlement"] = *entitlement;
    return json;
}

}  // namespace tallyglass
