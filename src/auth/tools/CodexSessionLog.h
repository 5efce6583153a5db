#pragma once

#include "auth/LocalFile.h"
#include "auth/tools/CodexRateLimits.h"
#include "model/Date.h"
#include "model/SignInSource.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tallyglass {

// The Codex CLI's session logs, $CODEX_HOME/sessions/YYYY/MM/DD/rollout-<time>-<id>.jsonl:
// the newest rate limits the service sent to the CLI, one line per limit family. Only the
// newest few files are looked at (date folders walked from the newest, never the whole
// tree, and never more entries than a real tree holds) and only their tails are read.
class CodexSessionLog {
public:
    struct Reading {
        // kind codexLog; place: the file the figures came from (or the sessions folder);
        // plan: the log's plan type. Unusable when no file holds figures.
        SignInSource source{};
        std::optional<CodexRateLimits> limits{};
    };

    // Which files a reading looks at, and the folders whose listings chose them with
    // their stamps from just before each listing: while none of those changed, the same
    // files would be chosen again.
    struct Walk {
        std::vector<std::filesystem::path> files{};  // newest first
        std::vector<std::pair<std::filesystem::path, std::optional<LocalFile::Stamp>>> folders{};
    };

    // How many of the newest files are looked at; how many folders at most are listed
    // and how many entries at most are looked at in all to find them (a year of daily
    // use is a few hundred folders; a tree of a million empty ones is not the CLI's);
    // and how much of each file's end is read.
    static constexpr std::size_t newestFiles = 3;
    static constexpr std::size_t folderLimit = 60;
    static constexpr std::size_t entryLimit = 20'000;
    static constexpr std::size_t tailBytes = 512u << 10;

    // None when there is no sessions folder (the CLI never ran here). Date folders after
    // `now`'s date (a clock that was wrong once) come after all others, whatever they hold.
    static std::optional<Walk> walk(const std::filesystem::path& sessionsFolder, Date now);

    // The newest line of each limit family in the walk's files, newer files first, until
    // the plan's own family is found (paths shown to the user below `home` as "~/…").
    static Reading read(const Walk& walk, const std::filesystem::path& sessionsFolder,
                        const std::filesystem::path& home);

    // The newest non-null rate limits of each family in the text of one log (its tail),
    // or none.
    static std::optional<CodexRateLimits> newestInText(std::string_view lines);
};

}  // namespace tallyglass
