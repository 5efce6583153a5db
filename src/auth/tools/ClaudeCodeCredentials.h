#pragma once

#include "auth/tools/ToolCredential.h"
#include "auth/tools/ToolEnvironment.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// Claude Code's OAuth sign-in: $CLAUDE_CONFIG_DIR/.credentials.json, else
// ~/.claude/.credentials.json, member "claudeAiOauth" {accessToken, refreshToken,
// expiresAt (ms since 1970), scopes, subscriptionType, rateLimitTier}. The plan is the
// rate-limit tier when there is one ("default_claude_max_20x" tells Max 5x from 20x),
// else the subscription type ("max").
class ClaudeCodeCredentials {
public:
    // The version presented when the installed one cannot be told from its files.
    static constexpr std::string_view fallbackVersion = "2.1.3";
    // ~/.claude.json grows with every project Claude Code was used in; past this it is
    // not read (the account then goes unnamed).
    static constexpr std::size_t accountFileCap = 32u << 20;
    static constexpr int maxAccountDepth = 8;

    static std::filesystem::path file(const ToolEnvironment& environment);
    // Where Claude Code keeps its settings and the signed-in account: ~/.claude.json, or
    // $CLAUDE_CONFIG_DIR/.claude.json when that is set.
    static std::filesystem::path accountFile(const ToolEnvironment& environment);

    // The account Claude Code is signed in with, from that file's "oauthAccount".
    struct Account {
        std::optional<std::string> email{};
        std::optional<std::string> organization{};
        friend bool operator==(const Account&, const Account&) = default;
    };
    // Never fails: a missing, unreadable or damaged file only leaves the account unnamed.
    // The file also holds Claude Code's history per project and may be large; only
    // "oauthAccount" is kept while it is parsed.
    static Account readAccount(const std::filesystem::path& file);
    // The sign-in with the account's e-mail and organization.
    static void name(ToolCredential& credential, const Account& account);

    // None when nothing is there; otherwise the sign-in, or why it cannot be used (its
    // expiry is judged by the caller: ToolExpiry). `place` is how the file is shown.
    static std::optional<ToolCredential> read(const std::filesystem::path& file, const std::string& place);

    // Where the installed version can be read without running anything: the native
    // installer's versions folder (~/.local/share/claude/versions/<version>).
    static std::filesystem::path versionsFolder(const ToolEnvironment& environment);
    // "claude-code/<version>": the newest installed version, else fallbackVersion.
    static std::string userAgent(const std::filesystem::path& versionsFolder);
};

}  // namespace tallyglass
