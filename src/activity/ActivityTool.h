#pragma once

#include <optional>
#include <string_view>

namespace tallyglass {

// The developer tools whose own session logs carry token counts.
enum class ActivityTool { claude = 0, codex = 1 };

// "claude" / "codex": the command line's and the index's name.
std::string_view activityToolName(ActivityTool tool);
std::optional<ActivityTool> activityToolNamed(std::string_view name);

}  // namespace tallyglass
