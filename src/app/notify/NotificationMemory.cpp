#include "app/notify/NotificationMemory.h"

#include <cmath>

namespace tallyglass {

nlohmann::json NotificationMemory::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, kinds] : sent) {
        nlohmann::json entry = nlohmann::json::object();
        for (const auto& [kind, resetsAt] : kinds) {
            entry[std::string(rawValue(kind))] =
                resetsAt ? nlohmann::json(resetsAt->timeIntervalSinceReferenceDate) : nlohmann::json(nullptr);
        }
        object[key] = std::move(entry);
    }
    return object;
}

NotificationMemory NotificationMemory::fromJSON(const nlohmann::json& value) {
    NotificationMemory memory;
    if (!value.is_object()) return memory;
    for (const auto& [key, entry] : value.items()) {
        if (!entry.is_object()) continue;
        for (const auto& [name, resetsAt] : entry.items()) {
            const auto kind = usageNotificationKindFromRawValue(name);
            if (!kind) continue;
            if (resetsAt.is_null()) {
                memory.sent[key][*kind] = std::nullopt;
            } else if (resetsAt.is_number() && std::isfinite(resetsAt.get<double>())) {
                memory.sent[key][*kind] = Date{resetsAt.get<double>()};
            }
        }
    }
    return memory;
}

NotificationMemory NotificationMemory::load(const SettingsStore& settings) {
    const auto stored = settings.value(settingsKey);
    return stored ? fromJSON(*stored) : NotificationMemory{};
}

std::optional<nlohmann::json> NotificationMemory::storedForm() const {
    if (sent.empty()) return std::nullopt;
    return toJSON();
}

}  // namespace tallyglass
