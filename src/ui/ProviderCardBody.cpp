/*
 * Two pure decisions for the provider card: whether a token-signed service must ask for a token,
 * and which body to show.
 */
#include "ui/ProviderCardBody.h"

#include "model/ProviderStatus.h"
#include "model/ProviderTraits.h"

namespace tallyglass {

bool needsGitHubToken(ProviderID provider, bool isPreview, bool tokenReadable, const ProviderStatus& status) {
    // Services that sign in another way, and preview models, never ask.
    if (traits(provider).signIn != SignInKind::token || isPreview) return false;
    return !tokenReadable || status.errorIsAuth;
}

ProviderCardBody chooseProviderCardBody(ProviderID provider, const ProviderStatus& status, bool needsToken) {
    const bool hasSnapshot = status.snapshot.has_value();
    if (status.isLoading && !hasSnapshot) return ProviderCardBody::loadingRows;
    if (needsToken) return ProviderCardBody::tokenEntry;
    // Coming after the token test, a refused token with no snapshot still shows the entry rather
    // than nothing.
    if (!hasSnapshot && status.error) return ProviderCardBody::nothing;
    if (!hasSnapshot) {
        return traits(provider).signIn == SignInKind::token ? ProviderCardBody::tokenEntry
                                                            : ProviderCardBody::invitation;

    }
    return ProviderCardBody::snapshot;
}

}  // namespace tallyglass
