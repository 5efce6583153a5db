/*
 * Reads one table row, with label and value required and detail and fraction optional, and writes
 * it back as JSON, leaving out absent optional keys.
 */
#include "model/UsageStat.h"

namespace tallyglass {

UsageStat UsageStat::decode(const Decoder& d) {
    return {
        .label = d.required<std::string>("label"),
        .value = d.required<std::string>("value"),
        .detail = d.optional<std::string>("detail"),
        .fraction = d.optional<double>("fraction"),
    };
}

nlohmann::json UsageStat::toJSON() const {
    nlohmann::json json{{"label", label}, {"value", value}};
    if (detail) json["detail"] = *detail;
    if (fraction) json["fraction"] = *fraction;
    return json;
}

}  // namespace tallyglass
