/*
 * Builds the user-facing phrases about a SignInSource. signIn gives a noun phrase for running
 * text, and shortName gives a compact label. via and takeoverNote are assembled from those two.
 * The stored-session phrases take the service's host from its ProviderTraits web origin.
 */
#include "model/SignInSourceText.h"

#include "model/ProviderTraits.h"

namespace tallyglass::SignInSourceText {
namespace {

// "claude.ai" of "https://claude.ai".
std::string webHost(ProviderID provider) {
    std::string_view origin = traits(provider).webOrigin;
    // Only the scheme is removed. An origin without "://" is kept whole, and a port or path after
    // the host would stay.
    if (const auto scheme = origin.find("://"); scheme != std::string_view::npos) origin.remove_prefix(scheme + 3);
    return std::string(origin);
}

}  // namespace

std::string signIn(const SignInSource& source) {
    switch (source.kind) {
        case SignInSourceKind::storedSession: return "your " + webHost(source.provider) + " session";
        case SignInSourceKind::storedToken: return "your GitHub token";
        case SignInSourceKind::environment: return "the token in " + shortName(source);
        case SignInSourceKind::codexLog: return "the Codex CLI's log";
        case SignInSourceKind::copilotPlugin: return "the Copilot plug-in's sign-in";
        // Covers claudeCode, codexCLI, cursorEditor and gitHubCLI, giving for example "the Codex
        // CLI's sign-in".
        default: return std::string(displayName(source.kind)) + "'s sign-in";
    }
}

std::string signInSentenceStart(const SignInSource& source) {
    std::string text = signIn(source);
    // Only an ASCII lower-case first letter is raised: "the Codex CLI's log" becomes "The Codex
    // CLI's log". Any other first character is left as it is.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = char(text.front() - 'a' + 'A');
    return text;
}

std::string shortName(const SignInSource& source) {
    switch (source.kind) {
        case SignInSourceKind::storedSession: return webHost(source.provider) + " session";
        case SignInSourceKind::storedToken: return "GitHub token";
        case SignInSourceKind::claudeCode: return "Claude Code";
        case SignInSourceKind::codexCLI: return "Codex CLI";
        case SignInSourceKind::cursorEditor: return "Cursor editor";
        case SignInSourceKind::copilotPlugin: return "Copilot plug-in";
        case SignInSourceKind::gitHubCLI: return "GitHub CLI";
        // The place, such as "$GH_TOKEN", names the variable. An empty place falls back to
        // "GH_TOKEN".
        case SignInSourceKind::environment: return source.place.empty() ? "GH_TOKEN" : source.place;
        case SignInSourceKind::codexLog: return "Codex CLI's log";
    }
    return std::string(displayName(source.kind));
}

std::optional<std::string> via(const SignInSource& source) {
    // The user's own session and token get no "via" tag.
    if (source.kind == SignInSourceKind::storedSession || source.kind == SignInSourceKind::storedToken) {
        return std::nullopt;
    }
    return "via " + shortName(source);
}

std::string takeoverNote(const SignInSource& refused, const SignInSource& used) {
    // A refused stored session on claude.ai with Claude Code used instead gives "Your claude.ai
    // session has ended; using Claude Code's sign-in.".
    const std::string ended = refused.kind == SignInSourceKind::storedSession ? " has ended" : " was refused";
    return signInSentenceStart(refused) + ended + "; using " + signIn(used) + ".";
}

}  // namespace tallyglass::SignInSourceText
