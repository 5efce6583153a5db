#pragma once

#include "auth/tools/ToolCredential.h"
#include "auth/tools/ToolEnvironment.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// Claude Code's OAuth sign-in: $CLAUDE_CONFIG_DIR/.credentials.json, else
// ~/.claude/.credentials.json, member "claudeAiOauth" {accessToken, refreshToken,
// expiresAt (ms since 1970), scopes, subscriptionType, rateLimitTier}.
class ClaudeCodeCredentials {
public:
    // The version presented when the installed one cannot be told from its files.
    static constexpr std::string_view fallbackVersion = "2.1.3";

    static std::filesystem::path file(const ToolEnvironment& environment);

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
