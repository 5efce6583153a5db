#pragma once

#include "activity/JsonLine.h"
#include "activity/UsageCall.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// Reads one Codex rollout (sessions/YYYY/MM/DD/rollout-*.jsonl) line by line. A rollout
// is a story: `session_meta` names the session and its folder, `turn_context` the model
// of the turns that follow, and `event_msg` `token_count` events carry running totals.
// Newer CLIs also write a `token_usage_record` per response, which is then the only
// thing counted. The reader's state travels with the file's row in the index, so a
// rescan that starts in the middle of the file carries on where the last one ended.
class CodexRolloutReader {
public:
    struct State {
        std::string session;
        std::string project;
        std::string model;
        std::int64_t lastTotal = -1;  // total_token_usage.total_tokens last seen; -1: none yet
        bool hasRecords = false;
        friend bool operator==(const State&, const State&) = default;
    };

    struct Step {
        std::optional<UsageCall> call;
        // The first per-response record of this file: what its running totals had been
        // counted as so far must go, or those calls count twice.
        bool recordsBegan = false;
    };

    CodexRolloutReader() = default;
    explicit CodexRolloutReader(State state) : state_(std::move(state)) {}

    // `line` must be followed by lineReadPadding readable bytes.
    Step read(JsonLineParser& parser, std::string_view line);

    const State& state() const { return state_; }

    // The state as the index stores it (a small JSON object: ids, folder, model, a count).
    static std::string encode(const State& state);
    static State decode(std::string_view text);

private:
    State state_;
};

}  // namespace tallyglass
