/*
 * Keeps one table row per SignInSourceKind, pairing its stored raw name with its display name. All
 * three public functions scan that table linearly, so a kind's names are defined in one place.
 */
#include "model/SignInSourceKind.h"

#include <array>
#include <utility>

namespace tallyglass {
namespace {

struct Row {
    SignInSourceKind kind;
    std::string_view raw;
    std::string_view name;
};

// Lookups stop at the first matching row, so the raw names must be distinct for
// signInSourceKindFromRawValue to round-trip.
constexpr std::array<Row, 9> rows{{
    {SignInSourceKind::storedSession, "session", "tallyglass's web session"},
    {SignInSourceKind::storedToken, "token", "tallyglass's GitHub token"},
    {SignInSourceKind::claudeCode, "claude-code", "Claude Code"},
    {SignInSourceKind::codexCLI, "codex-cli", "the Codex CLI"},
    {SignInSourceKind::cursorEditor, "cursor-editor", "the Cursor editor"},
    {SignInSourceKind::copilotPlugin, "copilot-plugin", "Copilot's editor plug-in"},
    {SignInSourceKind::gitHubCLI, "github-cli", "the GitHub CLI"},
    {SignInSourceKind::environment, "environment", "the environment"},
    {SignInSourceKind::codexLog, "codex-log", "the Codex CLI's log"},
}};

const Row& row(SignInSourceKind kind) {
    for (const Row& r : rows) {
        if (r.kind == kind) return r;
    }
    // A kind without a row falls back to the first row's names, those of storedSession.
    return rows.front();
}

}  // namespace

std::string_view displayName(SignInSourceKind kind) { return row(kind).name; }

std::string_view rawValue(SignInSourceKind kind) { return row(kind).raw; }

// The match is exact and case-sensitive.
std::optional<SignInSourceKind> signInSourceKindFromRawValue(std::string_view raw) {
    for (const Row& r : rows) {
        if (r.raw == raw) return r.kind;
    }
    return std::nullopt;
}

}  // namespace tallyglass
