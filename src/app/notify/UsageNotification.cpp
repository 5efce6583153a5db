#include "app/notify/UsageNotification.h"

namespace tallyglass {

std::string_view rawValue(UsageNotificationKind kind) {
    switch (kind) {
        case UsageNotificationKind::limitReached: return "limitReached";
        case UsageNotificationKind::runningLow: return "runningLow";
        case UsageNotificationKind::runsOutBeforeReset: return "runsOutBeforeReset";
        case UsageNotificationKind::signedOut: return "signedOut";
    }
    return "runningLow";
}

std::optional<UsageNotificationKind> usageNotificationKindFromRawValue(std::string_view raw) {
    for (const UsageNotificationKind kind :
         {UsageNotificationKind::limitReached, UsageNotificationKind::runningLow,
          UsageNotificationKind::runsOutBeforeReset, UsageNotificationKind::signedOut}) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

}  // namespace tallyglass
