#include "app/WindowTone.h"

#include <gtest/gtest.h>

#include <optional>

namespace tallyglass {
namespace {

TEST(WindowToneTest, SeverityWinsOverTheShareLeft) {
    struct Row {
        std::optional<double> used;
        std::optional<QuotaSeverity> severity;
        bool unlimited;
        WindowTone tone;
    };
    const Row rows[] = {
        {0.49, std::nullopt, false, WindowTone::normal},
        {0.5, std::nullopt, false, WindowTone::warning},
        {0.79, std::nullopt, false, WindowTone::warning},
        {0.8, std::nullopt, false, WindowTone::critical},  // 1 − 0.8 is just under 0.2
        {1.2, std::nullopt, false, WindowTone::critical},
        {0.0, std::nullopt, false, WindowTone::normal},
        {-0.1, std::nullopt, false, WindowTone::normal},
        {std::nullopt, std::nullopt, false, WindowTone::neutral},
        {0.95, std::nullopt, true, WindowTone::neutral},
        {0.1, QuotaSeverity::critical, false, WindowTone::critical},
        {0.1, QuotaSeverity::warning, false, WindowTone::warning},
        {0.9, QuotaSeverity::normal, false, WindowTone::critical},  // normal does not suppress the rule
    };
    for (const Row& row : rows) {
        QuotaWindow window;
        window.usedFraction = row.used;
        window.severity = row.severity;
        window.isUnlimited = row.unlimited;
        EXPECT_EQ(windowTone(window), row.tone) << row.used.value_or(-99);
    }
    EXPECT_EQ(cssClass(WindowTone::neutral), "normal");
    EXPECT_EQ(cssClass(WindowTone::critical), "critical");
}

}  // namespace
}  // namespace tallyglass
