/*
 * Writes a SignInSource as a JSON object of its kind's raw value, short name and place, and reads
 * one back from its kind and place only. The name is output only and is ignored on reading.
 */
#include "model/SignInSourceJSON.h"

#include "model/ServiceText.h"
#include "model/SignInSourceText.h"

#include <string>

namespace tallyglass::SignInSourceJSON {

nlohmann::json description(const SignInSource& source) {
    return {{"kind", rawValue(source.kind)}, {"name", SignInSourceText::shortName(source)}, {"place", source.place}};
}

std::optional<SignInSource> fromDescription(ProviderID provider, const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto kind = json.find("kind");
    if (kind == json.end() || !kind->is_string()) return std::nullopt;
    // A kind string this build does not know gives no source rather than a guess.
    const std::optional<SignInSourceKind> known = signInSourceKindFromRawValue(kind->get_ref<const std::string&>());
    if (!known) return std::nullopt;
    // Account, plan, expiry, organization and unusableReason stay empty, because a description
    // never carries them.
    SignInSource source{.provider = provider, .kind = *known};
    // The place may end up in a tooltip ("via $GH_TOKEN"): held to what a label may hold.
    if (const auto place = json.find("place"); place != json.end() && place->is_string()) {
        // A missing or non-string place leaves the place empty.
        source.place = ServiceText::label(place->get_ref<const std::string&>());
    }
    return source;
}

}  // namespace tallyglass::SignInSourceJSON
