/*
 * Decodes the subscription body and turns three of its fields into short notes for the snapshot.
 * The plan words are read separately by the provider's planName.
 */
#include "providers/cursor/CursorStripe.h"

#include "providers/cursor/CursorText.h"

namespace tallyglass {

CursorStripe CursorStripe::decode(const Decoder& d) {
    CursorStripe stripe;
    stripe.membershipType = d.optional<std::string>("membershipType");
    stripe.subscriptionStatus = d.optional<std::string>("subscriptionStatus");
    stripe.trialEligible = d.optional<bool>("trialEligible");
    stripe.daysRemainingOnTrial = d.optional<int64_t>("daysRemainingOnTrial");
    stripe.individualMembershipType = d.optional<std::string>("individualMembershipType");
    stripe.verifiedStudent = d.optional<bool>("verifiedStudent");
    return stripe;
}

std::vector<std::string> CursorStripe::notes() const {
    std::vector<std::string> notes;
    // A trial note appears only with at least one day left: 3 gives "Trial — 3d left", while 0 or
    // a negative count gives nothing.
    if (daysRemainingOnTrial && *daysRemainingOnTrial >= 1) {
        notes.push_back("Trial — " + std::to_string(*daysRemainingOnTrial) + "d left");
    }
    // Compared lower-cased, so "Active" or "ACTIVE" adds no note. Any other state is shown
    // readably: "past_due" becomes "Past Due".
    if (subscriptionStatus && CursorText::lowercased(*subscriptionStatus) != "active") {
        notes.push_back(CursorText::capitalized(CursorText::underscoresAsSpaces(*subscriptionStatus)));
    }
    if (verifiedStudent == true) notes.push_back("Student");
    return notes;
}

}  // namespace tallyglass
