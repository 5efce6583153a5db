#pragma once

#include "model/Date.h"
#include "model/ProviderID.h"
#include "model/QuotaWindow.h"

#include <cstddef>
#include <string>

// The words of the desktop notifications, put together from the panel's own texts (the
// card's share left, countdown and projection), so a notification reads
// exactly like the card it points to.
namespace tallyglass::NotificationTexts {

// "Claude · Current session"
std::string windowSummary(ProviderID provider, const QuotaWindow& window);
// "12% left, resets in 2h 13m"
std::string runningLow(const QuotaWindow& window, Date now);
// "Limit reached, resets in 3h 20m": the same countdown as every other warning
std::string limitReached(const QuotaWindow& window, Date now);
// "Runs out in 3 hours at this rate, resets in 2d 5h"
std::string runsOutBeforeReset(const QuotaWindow& window, Date exhaustion, Date now);
// "Claude"
std::string signedOutSummary(ProviderID provider);
// "Signed out — open tallyglass to sign in again"
std::string signedOutBody();
// "tallyglass · 3 warnings"
std::string gatheredSummary(std::size_t count);

}  // namespace tallyglass::NotificationTexts
