#include "app/notify/NotificationRules.h"

#include "app/notify/NotificationTexts.h"
#include "model/QuotaOutlook.h"
#include "model/WindowTone.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tallyglass::NotificationRules {
namespace {

using Kind = UsageNotificationKind;

bool samePeriod(const std::optional<Date>& sentIn, const std::optional<Date>& current) {
    if (!sentIn || !current) return sentIn.has_value() == current.has_value();
    return std::abs(sentIn->timeIntervalSince(*current)) <= samePeriodTolerance;
}

bool limitIsReached(const QuotaWindow& window) {
    // NaN fails the comparison: it measures nothing.
    if (window.usedFraction && *window.usedFraction >= 1) return true;
    return window.severity == QuotaSeverity::critical;
}

// Drops what was sent for a period of the service that has ended, so the settings do
// not collect warnings about windows that no longer exist.
void forgetEndedPeriods(ProviderID provider, Date now, NotificationMemory& memory) {
    const std::string prefix = UsageHistory::seriesKey(provider, "");
    for (auto entry = memory.sent.begin(); entry != memory.sent.end();) {
        if (entry->first.starts_with(prefix)) {
            std::erase_if(entry->second, [now](const auto& sent) {
                return sent.second && sent.second->addingTimeInterval(samePeriodTolerance) < now;
            });
        }
        entry = entry->second.empty() ? memory.sent.erase(entry) : std::next(entry);
    }
}

}  // namespace

std::optional<UsageNotification> forWindow(ProviderID provider, const QuotaWindow& window,
                                           std::optional<double> burnRatePerHour, Date now,
                                           NotificationMemory& memory) {
    if (window.isUnlimited) return std::nullopt;
    // Figures of a period that has already ended (a cached snapshot at launch) say
    // nothing about the allowance now.
    if (window.resetsAt && !(*window.resetsAt > now)) return std::nullopt;

    const std::string key = UsageHistory::seriesKey(provider, window.label);
    const auto found = memory.sent.find(key);
    std::map<Kind, std::optional<Date>> sent;
    if (found != memory.sent.end()) sent = found->second;

    const bool reached = limitIsReached(window);
    const bool low = windowTone(window) == WindowTone::critical;
    const std::optional<Date> exhaustion = QuotaOutlook::projectedExhaustion(window, burnRatePerHour, now);

    // Only a new period re-arms a warning. A level that drops and comes back within the
    // period is most often a service flapping between two answers, and each flap would
    // otherwise bring the same warning again.
    std::erase_if(sent, [&](const auto& entry) { return !samePeriod(entry.second, window.resetsAt); });

    std::optional<Kind> top;
    bool alreadySent = false;
    for (const auto& [kind, holds] : {std::pair{Kind::limitReached, reached}, std::pair{Kind::runningLow, low},
                                      std::pair{Kind::runsOutBeforeReset, exhaustion.has_value()}}) {
        if (!holds) continue;
        if (!top) {
            top = kind;
            alreadySent = sent.contains(kind);
        }
        sent.try_emplace(kind, window.resetsAt);
    }

    if (sent.empty()) {
        memory.sent.erase(key);
    } else {
        memory.sent[key] = std::move(sent);
    }
    if (!top || alreadySent) return std::nullopt;

    UsageNotification notification;
    notification.kind = *top;
    notification.provider = provider;
    notification.key = key;
    notification.summary = NotificationTexts::windowSummary(provider, window);
    switch (*top) {
        case Kind::limitReached:
            notification.body = NotificationTexts::limitReached(window, now);
            notification.isCritical = true;
            break;
        case Kind::runningLow: notification.body = NotificationTexts::runningLow(window, now); break;
        case Kind::runsOutBeforeReset:
            notification.body = NotificationTexts::runsOutBeforeReset(window, *exhaustion, now);
            break;
        case Kind::signedOut: break;
    }
    return notification;
}

std::vector<UsageNotification> forSnapshot(const ProviderSnapshot& snapshot, const UsageHistory& history, Date now,
                                           NotificationMemory& memory) {
    forgetEndedPeriods(snapshot.provider, now, memory);
    std::vector<UsageNotification> due;
    for (const QuotaWindow& window : snapshot.windows) {
        const auto rate = history.burnRatePerHour(snapshot.provider, window.label);
        if (auto notification = forWindow(snapshot.provider, window, rate, now, memory)) {
            due.push_back(std::move(*notification));
        }
    }
    return due;
}

std::optional<UsageNotification> forSignOut(ProviderID provider, bool hadSnapshot, const ProviderStatus& status) {
    if (!hadSnapshot || status.snapshot || !status.error || !status.errorIsAuth) return std::nullopt;
    UsageNotification notification;
    notification.kind = UsageNotificationKind::signedOut;
    notification.provider = provider;
    notification.key = std::string(rawValue(provider));
    notification.summary = NotificationTexts::signedOutSummary(provider);
    notification.body = NotificationTexts::signedOutBody();
    return notification;
}

std::optional<UsageNotification> forSignOut(ProviderID provider, bool hadSnapshot, const ProviderStatus& status,
                                            Date now, std::optional<Date>& lastSent) {
    auto notification = forSignOut(provider, hadSnapshot, status);
    if (!notification) return std::nullopt;
    if (lastSent && now.timeIntervalSince(*lastSent) < signOutRepeatAfter) return std::nullopt;
    lastSent = now;
    return notification;
}

std::optional<UsageNotification> gathered(std::vector<UsageNotification> notifications) {
    if (notifications.empty()) return std::nullopt;
    // Critical bubbles never expire on most desktops; a summary the user did not ask for
    // must not stay on screen until dismissed.
    if (notifications.size() == 1) {
        UsageNotification only = std::move(notifications.front());
        only.isCritical = false;
        return only;
    }
    // The most urgent first.
    std::stable_sort(notifications.begin(), notifications.end(),
                     [](const UsageNotification& a, const UsageNotification& b) { return a.kind < b.kind; });
    UsageNotification summary;
    const UsageNotification& first = notifications.front();
    summary.provider = first.provider;
    const bool allSignOutsOfOne = std::all_of(notifications.begin(), notifications.end(), [&](const auto& each) {
        return each.kind == Kind::signedOut && each.provider == first.provider;
    });
    summary.kind = allSignOutsOfOne ? Kind::signedOut : first.kind == Kind::signedOut ? Kind::runningLow : first.kind;
    summary.key = "gathered";
    summary.summary = NotificationTexts::gatheredSummary(notifications.size());
    for (const UsageNotification& each : notifications) {
        if (!summary.body.empty()) summary.body += '\n';
        summary.body += each.summary + ": " + each.body;
    }
    summary.isCritical = false;
    return summary;
}

}  // namespace tallyglass::NotificationRules
