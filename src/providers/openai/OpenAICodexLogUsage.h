#pragma once

#include "auth/tools/CodexRateLimits.h"
#include "model/Date.h"
#include "model/QuotaWindow.h"

#include <optional>
#include <vector>

namespace tallyglass {

// The rate limits found in the Codex CLI's session log, as the ChatGPT snapshot shows
// them: the same windows the usage endpoint's limits give, by the same mapping.
namespace OpenAICodexLogUsage {

// When the service sent these figures (the log line's timestamp); none when unreadable.
std::optional<Date> recordedAt(const CodexRateLimits& limits);

// The windows still current at `now`: one whose reset has passed since the line was
// written says nothing about today, so it is left out.
std::vector<QuotaWindow> windows(const CodexRateLimits& limits, Date now);

}  // namespace OpenAICodexLogUsage

}  // namespace tallyglass
