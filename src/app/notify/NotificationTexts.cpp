#include "app/notify/NotificationTexts.h"

#include "model/ProviderTraits.h"
#include "model/QuotaOutlook.h"

namespace tallyglass::NotificationTexts {
namespace {

// The card's countdown continues the sentence: "…, resets in 2h 13m".
std::string resetClause(const QuotaWindow& window, Date now) {
    if (!window.resetsAt) return "";
    std::string countdown = QuotaOutlook::resetCountdown(*window.resetsAt, now).text;
    // Both of its forms ("Resets in …", "Resetting…") start with an ASCII capital.
    countdown.front() = char(countdown.front() - 'A' + 'a');
    return ", " + countdown;
}

}  // namespace

std::string windowSummary(ProviderID provider, const QuotaWindow& window) {
    return std::string(traits(provider).displayName) + " \u00b7 " + window.label;
}

std::string runningLow(const QuotaWindow& window, Date now) {
    const std::optional<int> percent =
        window.usedFraction ? QuotaOutlook::remainingPercent(*window.usedFraction) : std::nullopt;
    // Without a number, the service's own verdict made the window critical.
    const std::string level = percent ? std::to_string(*percent) + "% left" : "Running low";
    return level + resetClause(window, now);
}

std::string limitReached(const QuotaWindow& window, Date now) { return "Limit reached" + resetClause(window, now); }

std::string runsOutBeforeReset(const QuotaWindow& window, Date exhaustion, Date now) {
    return QuotaOutlook::projectionText(exhaustion, now) + resetClause(window, now);
}

std::string signedOutSummary(ProviderID provider) { return std::string(traits(provider).displayName); }

std::string signedOutBody() { return "Signed out \u2014 open tallyglass to sign in again"; }

std::string gatheredSummary(std::size_t count) { return "tallyglass \u00b7 " + std::to_string(count) + " warnings"; }

}  // namespace tallyglass::NotificationTexts
