#pragma once

#include "model/SignInSource.h"

#include <optional>
#include <string>

namespace tallyglass::SignInSourceText {

// The sign-in as a sentence names it, starting lower-case: "Claude Code's sign-in", "the
// Codex CLI's sign-in", "your claude.ai session", "your GitHub token", "the token in
// $GH_TOKEN", "the Codex CLI's log".
std::string signIn(const SignInSource& source);
// The same with its first letter upper-cased, to start a sentence.
std::string signInSentenceStart(const SignInSource& source);
// The short name after "via" on the card, in the tooltip and in --refresh --json:
// "Claude Code", "Codex CLI", "Codex CLI's log", "Cursor editor", "Copilot plug-in",
// "GitHub CLI", "$GH_TOKEN", "claude.ai session", "GitHub token".
std::string shortName(const SignInSource& source);
// "via Claude Code": how figures read with a tool's sign-in name it (the card, the tray
// and status-bar tooltips). None for the user's own stored session or token, which need
// no mention.
std::optional<std::string> via(const SignInSource& source);
// "Your claude.ai session has ended; using Claude Code's sign-in." — the note a refused
// stored sign-in leaves when another source took over.
std::string takeoverNote(const SignInSource& refused, const SignInSource& used);

}  // namespace tallyglass::SignInSourceText
