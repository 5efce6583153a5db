#include "providers/openai/OpenAICodexLogUsage.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

// The line was written at 2025-03-14T09:00:00Z.
constexpr double written = 1741942800;

CodexRateLimits limits(std::optional<CodexRateLimits::Window> primary,
                       std::optional<CodexRateLimits::Window> secondary) {
    return CodexRateLimits{
        .limitID = "codex", .primary = primary, .secondary = secondary, .timestamp = "2025-03-14T09:00:00.000Z"};
}

TEST(OpenAICodexLogUsage, MapsTheLogsWindowsAsTheEndpointsAndDropsPassedResets) {
    const Date now = Date::fromTimeIntervalSince1970(written + 600);
    struct Case {
        const char* name;
        CodexRateLimits limits;
        std::vector<std::pair<std::string, double>> windows;  // label, reset (s since 1970)
    };
    const Case cases[] = {
        {"both current",
         limits(CodexRateLimits::Window{.usedPercent = 42, .windowMinutes = 300, .resetsAt = written + 3600},
                CodexRateLimits::Window{.usedPercent = 17.5, .windowMinutes = 10080, .resetsAt = written + 86400}),
         {{"5-hour limit", written + 3600}, {"Weekly limit", written + 86400}}},
        // Older CLIs: the reset counts from the line's time, not from now.
        {"resets_in_seconds",
         limits(CodexRateLimits::Window{.usedPercent = 12, .windowMinutes = 300, .resetsInSeconds = 9000},
                std::nullopt),
         {{"5-hour limit", written + 9000}}},
        {"five-hour window already reset",
         limits(CodexRateLimits::Window{.usedPercent = 99, .windowMinutes = 300, .resetsAt = written + 300},
                CodexRateLimits::Window{.usedPercent = 60, .windowMinutes = 10080, .resetsAt = written + 86400}),
         {{"Weekly limit", written + 86400}}},
        {"relative reset passed",
         limits(CodexRateLimits::Window{.usedPercent = 12, .windowMinutes = 300, .resetsInSeconds = 60}, std::nullopt),
         {}},
        {"no figures", limits(CodexRateLimits::Window{.windowMinutes = 300}, std::nullopt), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto windows = OpenAICodexLogUsage::windows(c.limits, now);
        ASSERT_EQ(windows.size(), c.windows.size());
        for (std::size_t i = 0; i < windows.size(); ++i) {
            EXPECT_EQ(windows[i].label, c.windows[i].first);
            ASSERT_TRUE(windows[i].resetsAt);
            EXPECT_DOUBLE_EQ(windows[i].resetsAt->timeIntervalSince1970(), c.windows[i].second);
            EXPECT_EQ(windows[i].limit, 100);
        }
    }
    const auto first = OpenAICodexLogUsage::windows(cases[0].limits, now);
    EXPECT_DOUBLE_EQ(first[0].usedFraction.value_or(0), 0.42);
    EXPECT_EQ(first[0].kind, WindowKind::subcycle);
    EXPECT_EQ(first[1].kind, WindowKind::cycle);
}

TEST(OpenAICodexLogUsage, RecordedAtReadsTheLinesTimestamp) {
    CodexRateLimits figures;
    for (const char* stamp : {"2025-03-14T09:00:00.000Z", "2025-03-14T09:00:00Z", "2025-03-14T10:00:00+01:00"}) {
        figures.timestamp = stamp;
        ASSERT_TRUE(OpenAICodexLogUsage::recordedAt(figures)) << stamp;
        EXPECT_DOUBLE_EQ(OpenAICodexLogUsage::recordedAt(figures)->timeIntervalSince1970(), written) << stamp;
    }
    figures.timestamp = "yesterday";
    EXPECT_FALSE(OpenAICodexLogUsage::recordedAt(figures));
    // Without a readable time, a relative reset cannot be placed: that window is left out.
    figures.primary = CodexRateLimits::Window{.usedPercent = 5, .windowMinutes = 300, .resetsInSeconds = 100};
    EXPECT_TRUE(OpenAICodexLogUsage::windows(figures, Date::fromTimeIntervalSince1970(written)).empty());
}

}  // namespace
}  // namespace tallyglass
