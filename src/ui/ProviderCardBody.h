#pragma once

#include "model/ProviderID.h"

namespace tallyglass {

// Forward-declared for moc (see cmake/Layer.cmake).
struct ProviderStatus;

// Which one of its bodies the provider card shows below the identity row and the banner.
enum class ProviderCardBody {
    loadingRows,  // loading, nothing to show yet
    tokenEntry,   // Copilot without a usable token (also Copilot's idle content)
    nothing,      // a failure and no earlier snapshot: the banner says it all
    invitation,   // never connected: the invitation to connect
    snapshot,     // the last snapshot, also while a refresh runs
};

// Whether the Copilot card must ask for a token: never in a preview model; otherwise when
// the keyring holds no readable token or the last refresh was refused.
// `tokenReadable` false means the read failed; a read still pending counts as readable,
// so a card that is showing a snapshot keeps it until the answer comes.
bool needsGitHubToken(ProviderID provider, bool isPreview, bool tokenReadable, const ProviderStatus& status);

// The body for a status, in this order: loading without a snapshot; the token entry; a
// failure without a snapshot; never connected; the snapshot. Copilot's idle content is
// its token entry, so it gets tokenEntry where the others get the invitation — one kind,
// so a half-typed token survives the card's updates.
ProviderCardBody chooseProviderCardBody(ProviderID provider, const ProviderStatus& status, bool needsToken);

}  // namespace tallyglass
