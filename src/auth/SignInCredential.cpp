#include "auth/SignInCredential.h"

#include "auth/CookieStore.h"
#include "auth/tools/ToolCredential.h"
#include "auth/tools/ToolReading.h"
#include "model/ProviderTraits.h"

#include <algorithm>

namespace tallyglass {

SignInCredential SignInCredential::storedSession(ProviderID provider, const CookieStore& store) {
    SignInCredential credential;
    credential.source.provider = provider;
    credential.source.kind = SignInSourceKind::storedSession;
    credential.source.place = store.cookiesFile().string();
    credential.cookies = store.sharedCookies();
    // Whatever domain they were stored under: a session cookie by its service's name is
    // the sign-in the user made here.
    const ProviderTraits& row = traits(provider);
    const bool signedIn =
        credential.cookies && std::any_of(credential.cookies->begin(), credential.cookies->end(),
                                          [&](const Cookie& cookie) { return row.isSessionCookieName(cookie.name); });
    if (!signedIn) {
        credential.source.unusableReason = "Not signed in";
        credential.cookies.reset();
        return credential;
    }
    credential.userAgent = store.userAgent(provider);
    return credential;
}

SignInCredential SignInCredential::storedToken(std::string token) {
    SignInCredential credential;
    credential.source.provider = ProviderID::copilot;
    credential.source.kind = SignInSourceKind::storedToken;
    credential.source.place = "keyring: app.tallyglass github.pat";
    credential.secret = ToolReading::trimmed(token);
    return credential;
}

SignInCredential SignInCredential::fromTool(const ToolCredential& tool) {
    SignInCredential credential;
    credential.source = tool.source;
    credential.secret = tool.secret;
    credential.accountID = tool.accountID;
    credential.userAgent = tool.userAgent.value_or(std::string());
    return credential;
}

}  // namespace tallyglass
