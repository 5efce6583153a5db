/*
 * Decodes one details table from a Decoder, with title and rows required and subtitle optional,
 * and writes it back as JSON, passing each row through UsageStat.
 */
#include "model/UsageSection.h"

namespace tallyglass {

UsageSection UsageSection::decode(const Decoder& d) {
    return {
        .title = d.required<std::string>("title"),
        .subtitle = d.optional<std::string>("subtitle"),
        .rows = d.required<std::vector<UsageStat>>("rows"),
    };
}

nlohmann::json UsageSection::toJSON() const {
    nlohmann::json json{{"title", title}, {"rows", nlohmann::json::array()}};
    // The key is left out when there is no subtitle, so decoding this JSON gives back an equal
    // table.
    if (subtitle) json["subtitle"] = *subtitle;
    for (const UsageStat& row : rows) json["rows"].push_back(row.toJSON());
    return json;
}

}  // namespace tallyglass
