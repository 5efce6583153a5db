/*
 * Turns a snapshot's cycle dates and fetch time into the footer's plain text lines, formatting the
 * dates through DateTexts.
 */
#include "ui/card/UsageAccountFooterText.h"

#include "model/ProviderTraits.h"

#include "model/DateTexts.h"

namespace tallyglass::UsageAccountFooterText {

namespace {
constexpr const char* enDashSeparator = " \u2013 ";
}

std::optional<std::string> cycleLine(const ProviderSnapshot& snapshot) {
    using DateTexts::Zone;
    if (!snapshot.cycleEnd) return std::nullopt;
    // With only an end date, the line gives a date and time in the default zone and no UTC note,
    // whatever the provider.
    if (!snapshot.cycleStart) {
        return "Cycle ends " + DateTexts::abbreviatedDateShortTime(*snapshot.cycleEnd);
    }
    // The provider's traits choose the zone for both dates; UTC dates get a " (UTC)" suffix so the
    // reader knows which zone is meant.
    const bool utc = traits(snapshot.provider).billingDatesInUTC;

    const Zone zone = utc ? Zone::utc : Zone::user;
    std::string line = "Usage period: " + DateTexts::abbreviatedDate(*snapshot.cycleStart, zone) + enDashSeparator +
                       DateTexts::abbreviatedDate(*snapshot.cycleEnd, zone);
    if (utc) line += " (UTC)";
    return line;
}

std::string updatedLine(const ProviderSnapshot& snapshot) {
    return "Updated " + DateTexts::abbreviatedDateShortTime(snapshot.fetchedAt);
}

}  // namespace tallyglass::UsageAccountFooterText
