#pragma once

#include "app/notify/NotificationMemory.h"
#include "app/notify/UsageNotification.h"
#include "model/Date.h"
#include "model/ProviderSnapshot.h"
#include "model/ProviderStatus.h"
#include "model/QuotaWindow.h"
#include "model/UsageHistory.h"

#include <optional>
#include <vector>

// When a desktop notification is due. Plain rules over a window, its history and what
// was sent before; the memory is updated in place and the caller keeps it.
//
// For each window the most urgent warning that holds is the candidate: limit reached,
// then running low (the card's tone is critical), then runs out before the reset (the
// card's projection). It is sent unless it was already sent in this period; the warnings
// below it that hold as well count as told. A warning may come again once the window's
// reset moves on, and only then: a level that drops back and returns within the period
// (a service flapping between two answers, a pace that wobbles from one refresh to the
// next) does not bring a warning that was told once already.
namespace tallyglass::NotificationRules {

// Two reset times this close belong to the same period: some services send the reset
// as "now plus the seconds left", which shifts a little with every refresh. The shortest
// real period lasts hours.
inline constexpr double samePeriodTolerance = 600;

std::optional<UsageNotification> forWindow(ProviderID provider, const QuotaWindow& window,
                                           std::optional<double> burnRatePerHour, Date now, NotificationMemory& memory);

// Every window of the snapshot, with the burn rates of the history; also forgets what
// was sent for periods of the service that have ended.
std::vector<UsageNotification> forSnapshot(const ProviderSnapshot& snapshot, const UsageHistory& history, Date now,
                                           NotificationMemory& memory);

// A refresh that used to succeed (`hadSnapshot`) now fails for want of a sign-in. A
// service that never answered (a first-ever authentication failure) gets no warning.
std::optional<UsageNotification> forSignOut(ProviderID provider, bool hadSnapshot, const ProviderStatus& status);

// A service that flaps between signed in and signed out is told about at most once in
// this many seconds.
inline constexpr double signOutRepeatAfter = 3600;

// forSignOut, unless the last "Signed out" for the service (`lastSent`) is more recent
// than signOutRepeatAfter; `lastSent` becomes `now` when one is due.
std::optional<UsageNotification> forSignOut(ProviderID provider, bool hadSnapshot, const ProviderStatus& status,
                                            Date now, std::optional<Date>& lastSent);

// Several warnings that came due at once (the program's start) as one notification of
// normal urgency: one alone keeps its words, more are summed up ("3 warnings") with a line
// each. It opens the panel on the first one's service, and offers to sign in only when
// every one is a sign-out of that service. None for none.
std::optional<UsageNotification> gathered(std::vector<UsageNotification> notifications);

}  // namespace tallyglass::NotificationRules
