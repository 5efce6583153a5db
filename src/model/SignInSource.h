#pragma once

#include "model/Date.h"
#include "model/ProviderID.h"
#include "model/SignInSourceKind.h"

#include <optional>
#include <string>

namespace tallyglass {

// One way a service's figures can be fetched that was found on this computer: the
// session or token the user set up in tallyglass itself, or a sign-in that one of the
// service's own tools keeps on disk. A plain description, never the secret itself, so it
// may be listed, logged and shown.
struct SignInSource {
    ProviderID provider = ProviderID::claude;
    SignInSourceKind kind = SignInSourceKind::storedSession;
    // Where it was found: a file path ("~/.claude/.credentials.json"), a keyring item
    // ("keyring: gh:github.com"), an environment variable ("$GH_TOKEN").
    std::string place{};
    // The account as the source names it (an e-mail or a login), when it does.
    std::optional<std::string> account{};
    // The plan as the source names it ("max", "pro", "default_claude_max_20x", …), when it does.
    std::optional<std::string> plan{};
    // When the credential stops working by its own expiry field.
    std::optional<Date> expiry{};
    // The organization the account belongs to, when the source names it (Claude Code).
    std::optional<std::string> organization{};
    // Why it cannot be used (expired, unreadable, API-key mode, …); none: usable.
    std::optional<std::string> unusableReason{};

    bool usable() const { return !unusableReason.has_value(); }

    friend bool operator==(const SignInSource&, const SignInSource&) = default;
};

}  // namespace tallyglass
