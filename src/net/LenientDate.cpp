/*
 * Decodes a date from a JSON number or string, and leaves it empty for any other JSON value.
 */
#include "net/LenientDate.h"

#include "net/DecodingStyle.h"

namespace tallyglass {

LenientDate Decodable<LenientDate>::decode(const Decoder& d) {
    const nlohmann::json& v = d.json();
    if (v.is_number()) return {Date::fromTimeIntervalSince1970(v.get<double>())};
    if (v.is_string()) return {DecodingStyle::parseISO(v.get_ref<const std::string&>())};
    return {};
}

}  // namespace tallyglass
