#include "app/SnapshotCache.h"

#include "model/Decoder.h"
#include "model/DecodingError.h"

namespace tallyglass::SnapshotCache {

std::string key(ProviderID id) { return "snapshot.v2." + std::string(rawValue(id)); }

std::optional<ProviderSnapshot> load(const SettingsStore& settings, ProviderID id) {
    const std::optional<nlohmann::json> stored = settings.value(key(id));
    if (!stored) return std::nullopt;
    try {
        return Decoder(*stored, DecoderOptions{}).decode<ProviderSnapshot>();
    } catch (const DecodingError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

void save(SettingsStore& settings, ProviderID id, const ProviderSnapshot& snapshot) {
    try {
        settings.setValue(key(id), snapshot.toJSON());
    } catch (const nlohmann::json::exception&) {
        // Not encodable (text that is not UTF-8): keep the previous entry.
    }
}

void remove(SettingsStore& settings, ProviderID id) { settings.remove(key(id)); }

}  // namespace tallyglass::SnapshotCache
