#pragma once

// The text lines of the account footer, kept free of widgets so they can be checked as
// plain tables. Dates follow the user's locale (see model/DateTexts.h).

#include "model/ProviderSnapshot.h"

#include <optional>
#include <string>

namespace tallyglass::UsageAccountFooterText {

// The billing-cycle line, or none when the snapshot has no cycle end (a start alone says
// nothing useful). Copilot's premium-request period is defined in UTC, so its dates are
// written in UTC and say so; everyone else's are written in the user's time zone.
std::optional<std::string> cycleLine(const ProviderSnapshot& snapshot);

// "Updated " and the time the snapshot was fetched.
std::string updatedLine(const ProviderSnapshot& snapshot);

}  // namespace tallyglass::UsageAccountFooterText
