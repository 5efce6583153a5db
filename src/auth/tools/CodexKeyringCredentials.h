#pragma once

#include "auth/tools/ToolCredential.h"
#include "auth/tools/ToolEnvironment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// The Codex CLI's sign-in kept in the desktop's Secret Service (config.toml's
// cli_auth_credentials_store = "keyring" or "auto"). Its items have service "Codex Auth"
// and a username made from the CODEX_HOME folder, the key "cli|<16 hex digits of the
// SHA-256 of the canonical folder path>":
//   current layout ("v2"): "<key>|v2|active" holds a revision; "<key>|v2|<revision>|
//     tokens.access_token", "…|tokens.account_id", "…|tokens.id_token" hold those parts
//     (the refresh token and the manifest sit beside them and are never read);
//   older layout: "<key>" holds the whole auth.json text.
// Read only: nothing is written, unlocked or renewed.
class CodexKeyringCredentials {
public:
    static constexpr std::string_view service = "Codex Auth";

    // "cli|" and the first 16 hex digits of SHA-256 of the folder's canonical path (the
    // path as given when it cannot be resolved).
    static std::string key(const std::filesystem::path& codexHome);

    struct Reading {
        // None when the keyring holds no sign-in for this folder; otherwise the sign-in
        // or why it cannot be used (no keyring, a locked one).
        std::optional<ToolCredential> credential{};
        // False when the keyring could not be asked (worth asking again soon).
        bool answered = true;
    };

    // A blocking D-Bus call per item: never on the UI thread.
    static Reading read(const std::filesystem::path& codexHome, const ToolEnvironment& environment);
};

}  // namespace tallyglass
