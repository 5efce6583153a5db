#pragma once

#include "model/ProviderTraits.h"

#include <optional>
#include <string>

namespace tallyglass {

// What the sign-in window opens for a service. The tray program and the sign-in helper
// both read it, so it lives in the layer they share.
struct SessionAuthSite {
    ProviderID provider = ProviderID::claude;
    std::string signInURL{};

    friend bool operator==(const SessionAuthSite&, const SessionAuthSite&) = default;

    // None for a service that signs in with a pasted token.
    static std::optional<SessionAuthSite> forProvider(ProviderID provider) {
        const ProviderTraits& row = traits(provider);
        if (row.signIn != SignInKind::webSession) return std::nullopt;
        return SessionAuthSite{provider, row.signInURL()};
    }
};

}  // namespace tallyglass
