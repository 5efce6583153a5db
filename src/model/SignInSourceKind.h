#pragma once

#include <optional>
#include <string_view>

namespace tallyglass {

// The kinds of sign-in a service's figures can come from, in the automatic order: what
// the user set up in tallyglass first, then the services' own tools, then (ChatGPT only)
// the Codex CLI's session log, which needs no network at all.
enum class SignInSourceKind {
    storedSession,  // tallyglass's own web session (cookies.txt)
    storedToken,    // tallyglass's own GitHub token (keyring)
    claudeCode,     // Claude Code's OAuth sign-in
    codexCLI,       // the Codex CLI's ChatGPT sign-in
    cursorEditor,   // the Cursor editor's sign-in
    copilotPlugin,  // GitHub Copilot's editor plug-ins
    gitHubCLI,      // the GitHub CLI (file or keyring)
    environment,    // GH_TOKEN / GITHUB_TOKEN
    codexLog,       // the Codex CLI's session log (figures, not a credential)
};

// The name a user knows the source by: "Claude Code", "the Codex CLI", …
std::string_view displayName(SignInSourceKind kind);
// The stable name kept in the settings for a pinned choice: "claude-code", …
std::string_view rawValue(SignInSourceKind kind);
std::optional<SignInSourceKind> signInSourceKindFromRawValue(std::string_view raw);

}  // namespace tallyglass
