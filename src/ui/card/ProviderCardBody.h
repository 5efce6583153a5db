#pragma once

#include "model/ProviderID.h"

namespace tallyglass {

// Forward-declared for moc (see cmake/Layer.cmake).
struct ProviderStatus;

// Which one of its bodies the provider card shows below the identity row and the banner.
enum class ProviderCardBody {
    loadingRows,  // loading, nothing to show yet
    tokenEntry,   // Copilot without a usable token (also Copilot's idle content)
    nothing,      // a token service's failure with its token in place: the banner says it all
    invitation,   // a web-session service without figures: the ways to connect
    snapshot,     // the last snapshot, also while a refresh runs
};

// Whether the Copilot card must ask for a token: never in a preview model; otherwise when
// the keyring holds no readable token or the last refresh was refused.
// `tokenReadable` false means the read failed; a read still pending counts as readable,
// so a card that is showing a snapshot keeps it until the answer comes.
bool needsGitHubToken(ProviderID provider, bool isPreview, bool tokenReadable, const ProviderStatus& status);

// The body for a status, in this order: loading without a snapshot; the token entry; no
// snapshot (a web-session service: the invitation, also below a failure's banner; a token
// service: nothing after a failure, else its token entry); the snapshot. A token service's
// idle content is its token entry — one kind, so a half-typed token survives the card's
// updates.
ProviderCardBody chooseProviderCardBody(ProviderID provider, const ProviderStatus& status, bool needsToken);

}  // namespace tallyglass
