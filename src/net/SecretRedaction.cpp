#include "net/SecretRedaction.h"

#include "model/Decoder.h"
#include "model/DecodingError.h"

#include <array>

namespace tallyglass {
namespace {

// Recursion is bounded: parseJSON refuses documents nested deeper than maxJSONDepth.
bool redact(nlohmann::json& value) {
    bool changed = false;
    if (value.is_object()) {
        for (auto& [name, member] : value.items()) {
            if (isSecretMemberName(name)) {
                member = "[redacted]";
                changed = true;
            } else {
                changed = redact(member) || changed;
            }
        }
    } else if (value.is_array()) {
        for (auto& element : value) changed = redact(element) || changed;
    }
    return changed;
}

}  // namespace

bool isSecretMemberName(std::string_view name) {
    static constexpr std::array<std::string_view, 8> secrets{
        "accessToken", "access_token", "token",    "refresh_token",
        "id_token",    "session",      "password", "secret"};
    for (std::string_view secret : secrets) {
        if (name == secret) return true;
    }
    return false;
}

std::optional<std::string> redactedSecrets(std::string_view body) {
    nlohmann::json document;
    try {
        document = parseJSON(body);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    if (!redact(document)) return std::nullopt;
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tallyglass
