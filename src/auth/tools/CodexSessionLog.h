#pragma once

#include "auth/tools/CodexRateLimits.h"
#include "model/SignInSource.h"

#include <filesystem>
#include <optional>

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

    // How many of the newest files are looked at, and how much of each one's end.
    static constexpr int newestFiles = 3;
    static constexpr std::size_t tailBytes = 512u << 10;

    // None when there is no sessions folder (the CLI never ran here).
    static std::optional<Reading> read(const std::filesystem::path& sessionsFolder);

    // The newest non-null rate limits in the text of one log (its tail), or none.
    static std::optional<CodexRateLimits> newestInText(std::string_view lines);
};

}  // namespace tallyglass
