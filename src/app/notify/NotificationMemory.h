#pragma once

#include "app/notify/UsageNotification.h"
#include "app/store/SettingsStore.h"
#include "model/Date.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// Which warnings were already sent, and for which period of their window, so that a
// warning goes out once per period — also across a restart of the program.
struct NotificationMemory {
    // Series key ("claude|Weekly") → warning → the reset of the period it was sent in
    // (none for a window without a reset time).
    std::map<std::string, std::map<UsageNotificationKind, std::optional<Date>>> sent;

    static constexpr std::string_view settingsKey = "notifications.sent.v1";

    // {"claude|Weekly": {"runningLow": <seconds since 2001> | null}}
    nlohmann::json toJSON() const;
    // Members that do not decode are left out; anything but an object is an empty memory.
    static NotificationMemory fromJSON(const nlohmann::json& value);

    static NotificationMemory load(const SettingsStore& settings);
    // What the settings keep under settingsKey: none (the key removed) when nothing was sent.
    std::optional<nlohmann::json> storedForm() const;

    friend bool operator==(const NotificationMemory&, const NotificationMemory&) = default;
};

}  // namespace tallyglass
