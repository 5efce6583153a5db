#pragma once

#include "auth/tools/CodexRateLimits.h"
#include "model/Date.h"
#include "model/QuotaWindow.h"
#include "model/UsageSection.h"

#include <optional>
#include <vector>

namespace tallyglass {

// The rate limits found in the Codex CLI's session log, as the ChatGPT snapshot shows
// them: the same windows the usage endpoint's limits give, by the same mapping.
namespace OpenAICodexLogUsage {

// When the service sent one family's figures (its log line's timestamp) as written;
// none when unreadable. It may lie ahead of the clock.
std::optional<Date> writtenAt(const CodexRateLimits::Family& family);

// When the newest family's figures were sent, never after `now` (a line dated ahead, by
// a wrong clock or a hand-made file, is "now" at most); none when no line has a
// readable time.
std::optional<Date> recordedAt(const CodexRateLimits& limits, Date now);

// Whether some line is dated more than a minute ahead of `now`.
bool datedAhead(const CodexRateLimits& limits, Date now);

// The windows still current at `now`: the plan's from the "codex" family, then each
// other family's named by its limit name, then the member's spend cap. One whose reset
// has passed since its line was written says nothing about today, so it is left out.
std::vector<QuotaWindow> windows(const CodexRateLimits& limits, Date now);

// The credits the log carries (the plan family's, else the first that has them), as the
// usage endpoint's "Credits & resets" table shows them.
std::vector<UsageSection> sections(const CodexRateLimits& limits);

}  // namespace OpenAICodexLogUsage

}  // namespace tallyglass
