#include "providers/openai/OpenAICodexLogUsage.h"

#include "net/ISODateParser.h"
#include "providers/openai/OpenAICodexUsage.h"

#include <algorithm>

namespace tallyglass::OpenAICodexLogUsage {
namespace {

// A line dated this far ahead of the clock is not a rounding of two clocks.
constexpr double toleratedLead = 60;

// The log's window as the usage endpoint words it, its reset made absolute.
std::optional<OpenAICodexUsage::Window> endpointWindow(const std::optional<CodexRateLimits::Window>& window,
                                                       std::optional<Date> recorded) {
    if (!window) return std::nullopt;
    // A reset counted from a moment nobody can tell: nothing says the window is current.
    if (!window->resetsAt && window->resetsInSeconds && !recorded) return std::nullopt;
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

std::optional<Date> clamped(std::optional<Date> date, Date now) {
    if (date && *date > now) return now;
    return date;
}

}  // namespace

std::optional<Date> writtenAt(const CodexRateLimits::Family& family) {
    if (auto date = ISODateParser::isoFractional(family.timestamp)) return date;
    return ISODateParser::isoPlain(family.timestamp);
}

std::optional<Date> recordedAt(const CodexRateLimits& limits, Date now) {
    std::optional<Date> newest;
    for (const CodexRateLimits::Family& family : limits.families) {
        const std::optional<Date> date = clamped(writtenAt(family), now);
        if (date && (!newest || *date > *newest)) newest = date;
    }
    return newest;
}

bool datedAhead(const CodexRateLimits& limits, Date now) {
    return std::any_of(limits.families.begin(), limits.families.end(), [&](const CodexRateLimits::Family& family) {
        const std::optional<Date> date = writtenAt(family);
        return date && date->timeIntervalSince(now) > toleratedLead;
    });
}

std::vector<QuotaWindow> windows(const CodexRateLimits& limits, Date now) {
    std::vector<QuotaWindow> all;
    const CodexRateLimits::SpendCap* spendCap = nullptr;
    for (const CodexRateLimits::Family& family : limits.families) {
        const std::optional<Date> recorded = clamped(writtenAt(family), now);
        OpenAICodexUsage::Limit limit;
        limit.primaryWindow = endpointWindow(family.primary, recorded);
        limit.secondaryWindow = endpointWindow(family.secondary, recorded);
        limit.reachedType = family.rateLimitReachedType;
        // The CLI's main limit is the plan's; another one is named as the endpoint names it.
        const std::string name = family.isPlan() ? "Plan usage" : family.limitName.value_or(*family.limitID);

        // The endpoint's own mapping, with "now" the moment the figures were true.
        std::vector<QuotaWindow> more = OpenAICodexUsage::windows(limit, name, recorded.value_or(now));
        std::erase_if(more, [&](const QuotaWindow& window) { return window.resetsAt && *window.resetsAt <= now; });
        all.insert(all.end(), more.begin(), more.end());
        if (family.individualLimit && (!spendCap || family.isPlan())) spendCap = &*family.individualLimit;
    }
    if (spendCap) {
        if (auto spend = OpenAICodexUsage::spendWindow(*spendCap)) all.push_back(std::move(*spend));
    }
    return OpenAICodexUsage::uniquingLabels(std::move(all));
}

std::vector<UsageSection> sections(const CodexRateLimits& limits) {
    OpenAICodexUsage usage;
    for (const CodexRateLimits::Family& family : limits.families) {
        if (!family.credits) continue;
        usage.credits = OpenAICodexUsage::Credits{.hasCredits = family.credits->hasCredits,
                                                  .unlimited = family.credits->unlimited,
                                                  .balance = family.credits->balance,
                                                  .overageLimitReached = std::nullopt};
        break;
    }
    return usage.sections();
}

}  // namespace tallyglass::OpenAICodexLogUsage
