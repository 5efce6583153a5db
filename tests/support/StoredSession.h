#pragma once

#include "auth/CookieStore.h"
#include "auth/SignInCredential.h"

namespace tallyglass::test {

// The stored web session of a service as the sign-in chain hands it to an adapter: every
// cookie of the store (the adapter's requests pick those of their URL) and the User-Agent
// it was earned with. Unlike the chain, this does not ask for a session cookie first, so
// a test can also send what an empty or broken store holds.
inline SignInCredential storedSessionOf(ProviderID provider, const CookieStore& store) {
    SignInCredential credential;
    credential.source.provider = provider;
    credential.source.kind = SignInSourceKind::storedSession;
    credential.source.place = store.cookiesFile().string();
    credential.cookies = store.sharedCookies();
    credential.userAgent = store.userAgent(provider);
    return credential;
}

}  // namespace tallyglass::test
