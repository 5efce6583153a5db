/*
 * Maps each tool to its lowercase name and back; an unknown name gives no tool, and any non-claude
 * value prints as codex.
 */
#include "activity/ActivityTool.h"

namespace tallyglass {

std::string_view activityToolName(ActivityTool tool) { return tool == ActivityTool::claude ? "claude" : "codex"; }

std::optional<ActivityTool> activityToolNamed(std::string_view name) {
    if (name == "claude") return ActivityTool::claude;
    if (name == "codex") return ActivityTool::codex;
    return std::nullopt;
}

}  // namespace tallyglass
