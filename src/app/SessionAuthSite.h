#pragma once

#include "model/ProviderID.h"

#include <optional>
#include <string>

namespace tallyglass {

// What the sign-in window opens for a service. Header-only so that the tray program and
// the sign-in helper share one table without the helper linking the tray's code.
struct SessionAuthSite {
    ProviderID provider = ProviderID::claude;
    std::string signInURL{};

    friend bool operator==(const SessionAuthSite&, const SessionAuthSite&) = default;

    // None for Copilot, which signs in with a pasted token.
    static std::optional<SessionAuthSite> forProvider(ProviderID provider) {
        switch (provider) {
        case ProviderID::claude: return SessionAuthSite{provider, std::string(origins::claude) + "/settings/usage"};
        case ProviderID::copilot: return std::nullopt;
        case ProviderID::cursor: return SessionAuthSite{provider, std::string(origins::cursor) + "/dashboard"};
        case ProviderID::openai:
            return SessionAuthSite{provider, std::string(origins::chatgpt) + "/#settings/Account"};
        }
        return std::nullopt;
    }
};

}  // namespace tallyglass
