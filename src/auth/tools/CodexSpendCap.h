#pragma once

#include "auth/tools/CodexRateLimits.h"

#include <nlohmann/json.hpp>

#include <optional>

// A business workspace member's spend cap as the Codex usage endpoint
// (`spend_control.individual_limit`) and the CLI's log (`rate_limits.individual_limit`)
// carry it. Its shape is not published and has changed between versions: a number of
// credits, a decimal string, or an object with the cap and what was used of it
// (`limit`/`amount`/`value`, `used`/`spent`, `used_percent`, `reached`). Whatever form
// it takes, only finite figures are kept.
namespace tallyglass::CodexSpendCap {

// None when the value is null or holds no figure nor a verdict; `reached` is the
// verdict given beside it (spend_control.reached), which one inside the object overrides.
std::optional<CodexRateLimits::SpendCap> read(const nlohmann::json& individualLimit, std::optional<bool> reached);

}  // namespace tallyglass::CodexSpendCap
