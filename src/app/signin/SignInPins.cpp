#include "app/signin/SignInPins.h"

#include "app/store/SettingsStore.h"

namespace tallyglass {

std::optional<SignInSourceKind> SignInPins::pinned(const SettingsStore& settings, ProviderID provider) {
    const std::optional<nlohmann::json> stored = settings.value(key);
    if (!stored || !stored->is_object()) return std::nullopt;
    const auto entry = stored->find(std::string(rawValue(provider)));
    if (entry == stored->end() || !entry->is_string()) return std::nullopt;
    return signInSourceKindFromRawValue(entry->get_ref<const std::string&>());
}

SettingsStore::Change SignInPins::change(ProviderID provider, std::optional<SignInSourceKind> kind) {
    return [provider, kind](const std::optional<nlohmann::json>& stored) {
        nlohmann::json pins = stored && stored->is_object() ? *stored : nlohmann::json::object();
        if (kind) {
            pins[std::string(rawValue(provider))] = std::string(rawValue(*kind));
        } else {
            pins.erase(std::string(rawValue(provider)));
        }
        return pins.empty() ? std::nullopt : std::optional<nlohmann::json>(std::move(pins));
    };
}

}  // namespace tallyglass
