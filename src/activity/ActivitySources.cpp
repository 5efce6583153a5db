/*
 * Finds each tool's log folders. A tool's environment variable is used when it is set and
 * non-empty, else a dot folder under the home folder; with neither, that tool's paths stay unset
 * or empty.
 */
#include "activity/ActivitySources.h"

#include "auth/PrivateFiles.h"

#include <cstdlib>

namespace tallyglass {

namespace {

std::filesystem::path toolHome(const char* variable, const char* dotFolder) {
    if (const char* value = std::getenv(variable); value && *value) return value;
    const auto home = PrivateFiles::homeFolder();
    // An empty path here tells fromEnvironment to leave that tool out.
    return home.empty() ? std::filesystem::path() : home / dotFolder;
}

}  // namespace

ActivitySources ActivitySources::fromEnvironment() {
    ActivitySources sources;
    if (auto claude = toolHome("CLAUDE_CONFIG_DIR", ".claude"); !claude.empty()) {
        sources.claudeProjects = claude / "projects";
    }
    if (auto codex = toolHome("CODEX_HOME", ".codex"); !codex.empty()) {
        sources.codexFolders = {codex / "sessions", codex / "archived_sessions"};
    }
    return sources;
}

}  // namespace tallyglass
