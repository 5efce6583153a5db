#pragma once

#include "auth/Cookie.h"
#include "model/SignInSource.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

class CookieStore;
struct CodexRateLimits;
struct ToolCredential;

// What one refresh of a service is made with: the source the sign-in chain chose and
// whatever its requests carry. An adapter receives it and never looks a store up itself.
//   storedSession — the stored web session's cookies and the User-Agent they were earned
//                   with, read together once, so every request of the refresh presents
//                   one session;
//   storedToken   — tallyglass's own GitHub token;
//   the tools     — the tool's secret (an OAuth access token, the Cursor editor's session
//                   cookie value, a GitHub token), its account id and its identity;
//   codexLog      — the figures the Codex CLI last logged; nothing is sent anywhere.
// Holds secrets: it is never logged, shown or stored.
struct SignInCredential {
    SignInSource source{};
    std::shared_ptr<const std::vector<Cookie>> cookies{};
    // The User-Agent requests present; empty: the program's own.
    std::string userAgent{};
    std::string secret{};
    std::optional<std::string> accountID{};
    std::shared_ptr<const CodexRateLimits> codexLimits{};
    // Why an unusable source cannot be used, as the error the refresh ends with when no
    // other source answers (a locked keyring is not a sign-in the service refused, and must
    // not read as one). Null: the source's reason as a sign-in failure.
    std::exception_ptr unusableError{};

    // The stored web session of `provider` as the store holds it now. Unusable ("Not
    // signed in") when the store has none of the service's session cookies.
    static SignInCredential storedSession(ProviderID provider, const CookieStore& store);
    static SignInCredential storedToken(std::string token);
    static SignInCredential fromTool(const ToolCredential& tool);
};

}  // namespace tallyglass
