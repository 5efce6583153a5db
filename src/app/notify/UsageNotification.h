#pragma once

#include "model/ProviderID.h"

#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// What a desktop notification warns about. The order is the order of urgency: when
// several hold for one window at once, only the most urgent is sent.
enum class UsageNotificationKind {
    limitReached,        // used up, or the service says the limit is reached
    runningLow,          // the window's tone turned critical
    runsOutBeforeReset,  // the quota card's projection holds
    signedOut,           // a service that used to answer now wants a new sign-in
};

// "limitReached", "runningLow", "runsOutBeforeReset", "signedOut": the names kept in settings.
std::string_view rawValue(UsageNotificationKind kind);
std::optional<UsageNotificationKind> usageNotificationKindFromRawValue(std::string_view raw);

// One notification as the desktop shows it.
struct UsageNotification {
    UsageNotificationKind kind = UsageNotificationKind::runningLow;
    ProviderID provider = ProviderID::claude;
    // The window it is about (the history's series key, "claude|Weekly"), or the
    // service's raw value for a sign-out. A newer notification with the same key
    // replaces the older one on screen instead of stacking below it.
    std::string key;
    std::string summary;  // "Claude · Current session"
    std::string body;     // "12% left, resets in 2h 13m"
    bool isCritical = false;

    friend bool operator==(const UsageNotification&, const UsageNotification&) = default;
};

}  // namespace tallyglass
