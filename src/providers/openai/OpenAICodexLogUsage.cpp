#include "providers/openai/OpenAICodexLogUsage.h"

#include "net/ISODateParser.h"
#include "providers/openai/OpenAICodexUsage.h"

#include <algorithm>

namespace tallyglass::OpenAICodexLogUsage {
namespace {

// The log's window as the usage endpoint words it, its reset made absolute.
std::optional<OpenAICodexUsage::Window> endpointWindow(const std::optional<CodexRateLimits::Window>& window,
                                                       std::optional<Date> recorded) {
    if (!window) return std::nullopt;
    OpenAICodexUsage::Window result;
    result.usedPercent = window->usedPercent;
    if (window->windowMinutes) result.limitWindowSeconds = *window->windowMinutes * 60;
    if (window->resetsAt) {
        result.resetAt = LenientDate{Date::fromTimeIntervalSince1970(*window->resetsAt)};
    } else if (window->resetsInSeconds && recorded) {
        // Older CLIs: counted from when the line was written, not from now.
        result.resetAt = LenientDate{recorded->addingTimeInterval(*window->resetsInSeconds)};
    }
    return result;
}

}  // namespace

std::optional<Date> recordedAt(const CodexRateLimits& limits) {
    if (auto date = ISODateParser::isoFractional(limits.timestamp)) return date;
    return ISODateParser::isoPlain(limits.timestamp);
}

std::vector<QuotaWindow> windows(const CodexRateLimits& limits, Date now) {
    const std::optional<Date> recorded = recordedAt(limits);
    OpenAICodexUsage::Limit limit;
    limit.primaryWindow = endpointWindow(limits.primary, recorded);
    limit.secondaryWindow = endpointWindow(limits.secondary, recorded);
    // The CLI's main limit is the plan's; another one is named as the endpoint names it.
    const bool planLimit = !limits.limitID || *limits.limitID == "codex";
    const std::string name = planLimit ? "Plan usage" : limits.limitName.value_or(*limits.limitID);

    // The endpoint's own mapping, with "now" the moment the figures were true.
    std::vector<QuotaWindow> all = OpenAICodexUsage::windows(limit, name, recorded.value_or(now));
    std::erase_if(all, [&](const QuotaWindow& window) { return window.resetsAt && *window.resetsAt <= now; });
    return all;
}

}  // namespace tallyglass::OpenAICodexLogUsage
