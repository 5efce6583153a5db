#pragma once

#include "auth/tools/CodexRateLimits.h"
#include "model/SignInSource.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tallyglass {

// The Codex CLI's session logs, $CODEX_HOME/sessions/YYYY/MM/DD/rollout-<time>-<id>.jsonl:
// the newest rate limits the service sent to the CLI. Only the newest few files are
// looked at (date folders walked from the newest, never the whole tree) and only their
// tails are read.
class CodexSessionLog {
public:
    struct Reading {
        // kind codexLog; place: the file the figures came from (or the sessions folder);
        // plan: the log's plan type. Unusable when no file holds figures.
        SignInSource source{};
        std::optional<CodexRateLimits> limits{};
    };

    // Which files a reading looks at, and the folders whose listings chose them: while
    // none of those folders changed (their time), the same files would be chosen again.
    struct Walk {
        std::vector<std::filesystem::path> files{};  // newest first
        std::vector<std::filesystem::path> folders{};
    };

    // How many of the newest files are looked at, how many date folders at most are
    // listed to find them, and how much of each file's end is read.
    static constexpr std::size_t newestFiles = 3;
    static constexpr std::size_t folderLimit = 40;
    static constexpr std::size_t tailBytes = 512u << 10;

    // None when there is no sessions folder (the CLI never ran here).
    static std::optional<Walk> walk(const std::filesystem::path& sessionsFolder);

    // The newest figures in the walk's files (paths shown to the user below `home` as "~/…").
    static Reading read(const Walk& walk, const std::filesystem::path& sessionsFolder,
                        const std::filesystem::path& home);

    // The newest non-null rate limits in the text of one log (its tail), or none.
    static std::optional<CodexRateLimits> newestInText(std::string_view lines);
};

}  // namespace tallyglass
