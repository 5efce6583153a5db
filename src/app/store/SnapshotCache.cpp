/*
 * Keeps each service's last snapshot in the settings under its own key, with the sign-in that
 * served it as one extra member of the same JSON object. load and loadSource read that entry
 * separately, so a snapshot can be cached without a source and a source can be missing while the
 * snapshot loads. An entry that fails to decode reads as absent but stays in the file; one that
 * fails to encode is not saved, and the previous entry stays.
 */
#include "app/store/SnapshotCache.h"

#include "model/Decoder.h"
#include "model/DecodingError.h"
#include "model/SignInSourceJSON.h"

namespace tallyglass::SnapshotCache {
namespace {

constexpr std::string_view sourceMember = "signInSource";

}  // namespace

std::string key(ProviderID id) { return "snapshot.v2." + std::string(rawValue(id)); }

nlohmann::json entry(const ProviderSnapshot& snapshot, const std::optional<SignInSource>& source) {
    nlohmann::json json = snapshot.toJSON();
    // Added only when known, so loadSource finds no member and returns none.
    if (source) json[std::string(sourceMember)] = SignInSourceJSON::description(*source);
    return json;
}

std::optional<ProviderSnapshot> load(const SettingsStore& settings, ProviderID id) {
    const std::optional<nlohmann::json> stored = settings.value(key(id));
    if (!stored) return std::nullopt;
    try {
        // Both decoder and JSON errors read as no snapshot.
        return Decoder(*stored, DecoderOptions{}).decode<ProviderSnapshot>();
    } catch (const DecodingError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<SignInSource> loadSource(const SettingsStore& settings, ProviderID id) {
    const std::optional<nlohmann::json> stored = settings.value(key(id));
    // A non-object entry, such as a bare string, cannot hold the member.
    if (!stored || !stored->is_object()) return std::nullopt;
    const auto member = stored->find(sourceMember);
    if (member == stored->end()) return std::nullopt;
    return SignInSourceJSON::fromDescription(id, *member);
}

void save(SettingsStore& settings, ProviderID id, const ProviderSnapshot& snapshot,
          const std::optional<SignInSource>& source) {
    try {
        // Either building the entry or the store's write may throw while encoding.
        settings.setValue(key(id), entry(snapshot, source));
    } catch (const nlohmann::json::exception&) {
        // Not encodable (text that is not UTF-8): keep the previous entry.
    }
}

void remove(SettingsStore& settings, ProviderID id) { settings.remove(key(id)); }

}  // namespace tallyglass::SnapshotCache
