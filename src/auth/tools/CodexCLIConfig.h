#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// Where the Codex CLI keeps its sign-in, as its $CODEX_HOME/config.toml says
// (`cli_auth_credentials_store`): "file" (auth.json, the default), "keyring" (the desktop's
// Secret Service only) or "auto" (the keyring when it works, else auth.json).
class CodexCLIConfig {
public:
    enum class Store { file, keyring, automatic };

    // The store config.toml names; `file` when the file or the key is missing, unreadable
    // or holds a value this reader does not know.
    static Store store(const std::filesystem::path& codexHome);

    // The top-level string value of `key` in a TOML text (before any [table]); none when
    // absent or not a plain string. Only what the CLI's settings need: bare or quoted
    // keys, basic or literal one-line strings, comments.
    static std::optional<std::string> topLevelString(std::string_view toml, std::string_view key);
};

}  // namespace tallyglass
