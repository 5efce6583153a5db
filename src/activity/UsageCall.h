#pragma once

#include "activity/ActivityTool.h"
#include "activity/TokenCounts.h"

#include <cstdint>
#include <string>

namespace tallyglass {

// Where a call's counts came from; a Codex rollout that turns out to carry per-response
// records drops what its running totals had been counted as (see CodexRolloutReader).
enum class CallOrigin { claudeMessage = 0, codexRecord = 1, codexTotals = 2 };

// One API call as a tool's log records it: only these fields are ever taken from a log
// line, never any prompt or reply text.
struct UsageCall {
    std::uint64_t key = 0;  // the de-duplication key (see CallKey)
    CallOrigin origin = CallOrigin::claudeMessage;
    ActivityTool tool = ActivityTool::claude;
    std::int64_t epochSeconds = 0;
    std::string project;  // the working folder the tool ran in
    std::string session;
    std::string model;
    TokenCounts tokens;
};

}  // namespace tallyglass
