#include "EntryGroups.h"
#include "SnapshotChecks.h"

#include "model/ProviderError.h"
#include "net/HTTPSession.h"
#include "providers/copilot/CopilotProvider.h"

#include <array>
#include <memory>

namespace tallyglass::fuzz {
namespace {

const DecodingStyle& style() {
    // Only its decoding style is used: the session never sends a request.
    static const CopilotProvider provider{std::make_shared<HTTPSession>()};
    return provider.http.style;
}

void user(std::string_view bytes) {
    const auto response = decodeBody<CopilotUserResponse>(style(), bytes);
    if (!response) return;
    (void)response->planLabel();
    (void)response->capabilities();
    (void)response->notes();
    (void)response->usageSections();
    if (const CopilotQuotaSnapshot* premium = response->premiumInteractions()) {
        (void)response->usesTokenBasedBilling(*premium);
    }
    ProviderSnapshot snapshot;
    try {
        snapshot = CopilotProvider::snapshot(*response, Date{700'000'000});
    } catch (const ProviderError&) {
        return;  // an account without Copilot figures: the adapter's designed answer
    }
    exerciseSnapshot(snapshot);
}

constexpr std::array entries{
    FuzzEntry{"copilot-user", &user},
};

}  // namespace

std::span<const FuzzEntry> copilotEntries() { return entries; }

}  // namespace tallyglass::fuzz
