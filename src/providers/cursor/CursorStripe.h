#pragma once

#include "model/Decoder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// The subscription record (api/auth/stripe).
struct CursorStripe {
    std::optional<std::string> membershipType;
    // The billing provider's subscription state; "active" when in good standing.
    std::optional<std::string> subscriptionStatus;
    std::optional<bool> trialEligible;  // not used
    std::optional<int64_t> daysRemainingOnTrial;
    // The plan word when membershipType is absent.
    std::optional<std::string> individualMembershipType;
    std::optional<bool> verifiedStudent;

    static CursorStripe decode(const Decoder& d);

    // Trial days left, a subscription state other than active, student status.
    std::vector<std::string> notes() const;
};

}  // namespace tallyglass
