#include "auth/tools/JWTClaims.h"

#include "auth/tools/Base64Text.h"
#include "auth/tools/ToolExpiry.h"
#include "model/Decoder.h"
#include "model/DecodingError.h"

namespace tallyglass::JWTClaims {

std::optional<nlohmann::json> of(std::string_view token) {
    const auto first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = token.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto payload = Base64Text::decode(token.substr(first + 1, second - first - 1));
    if (!payload) return std::nullopt;
    try {
        nlohmann::json claims = parseJSON(*payload);
        if (!claims.is_object()) return std::nullopt;
        return claims;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::optional<Date> expiry(const nlohmann::json& claims) {
    const auto found = claims.find("exp");
    if (found == claims.end() || !found->is_number()) return std::nullopt;
    return ToolExpiry::fromSeconds(found->get<double>());
}

}  // namespace tallyglass::JWTClaims
