#include "ui/card/ProviderCardBody.h"

#include "model/ProviderStatus.h"
#include "model/ProviderTraits.h"

namespace tallyglass {

bool needsGitHubToken(ProviderID provider, bool isPreview, bool tokenReadable, const ProviderStatus& status) {
    if (traits(provider).signIn != SignInKind::token || isPreview) return false;
    // Figures read with a GitHub tool's sign-in need no pasted token.
    if (status.snapshot && status.source && status.source->kind != SignInSourceKind::storedToken) return false;
    return !tokenReadable || status.errorIsAuth;
}

ProviderCardBody chooseProviderCardBody(ProviderID provider, const ProviderStatus& status, bool needsToken) {
    const bool hasSnapshot = status.snapshot.has_value();
    if (status.isLoading && !hasSnapshot) return ProviderCardBody::loadingRows;
    if (needsToken) return ProviderCardBody::tokenEntry;
    if (!hasSnapshot) {
        // A failure that was not about the sign-in it used (offline, the service down) says
        // all in its banner: the service is connected, and "isn't connected" would be false.
        const bool signedInButFailed = status.error && !status.errorIsAuth && status.source;
        if (signedInButFailed) return ProviderCardBody::nothing;
        // Otherwise a web-session service without figures keeps its ways to connect in reach,
        // below the banner of whatever went wrong.
        if (traits(provider).signIn == SignInKind::webSession) return ProviderCardBody::invitation;
        return status.error ? ProviderCardBody::nothing : ProviderCardBody::tokenEntry;
    }
    return ProviderCardBody::snapshot;
}

}  // namespace tallyglass
