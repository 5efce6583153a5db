#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace tallyglass {

// Where the tools keep their session logs. Only ever read.
struct ActivitySources {
    // $CLAUDE_CONFIG_DIR/projects, else ~/.claude/projects.
    std::optional<std::filesystem::path> claudeProjects;
    // $CODEX_HOME (else ~/.codex) /sessions and /archived_sessions.
    std::vector<std::filesystem::path> codexFolders;

    // From the environment, as the tools themselves find their folders.
    static ActivitySources fromEnvironment();
};

}  // namespace tallyglass
