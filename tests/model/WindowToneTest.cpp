/*
 * Checks how windowTone picks a QuotaWindow's tone. An unlimited window is muted even with a
 * critical severity. Otherwise a warning or critical severity decides, even with no fraction. With
 * no severity, or a normal one, the fraction used decides: below a half is accent, from a half on
 * is warning, and from 0.8 on is critical, including overdrawn. A missing or NaN fraction is
 * muted.
 */
#include "model/WindowTone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace tallyglass {
namespace {

TEST(WindowTone, SeverityWinsThenTheShareLeftDecides) {
    struct Row {
        std::optional<double> used;
        std::optional<QuotaSeverity> severity;
        bool unlimited;
        WindowTone tone;
    };
    // Each row sets only the three fields windowTone reads. The boundary pairs 0.49/0.5 and
    // 0.79/0.8 pin where the tone changes.
    const Row rows[] = {
        {0.49, std::nullopt, false, WindowTone::accent},
        {0.5, std::nullopt, false, WindowTone::warning},
        {0.79, std::nullopt, false, WindowTone::warning},
        {0.8, std::nullopt, false, WindowTone::critical},  // 1 − 0.8 is just under 0.2
        {1.0, std::nullopt, false, WindowTone::critical},
        {1.2, std::nullopt, false, WindowTone::critical},  // overdrawn
        {0.0, std::nullopt, false, WindowTone::accent},
        {-0.1, std::nullopt, false, WindowTone::accent},
        {std::nullopt, std::nullopt, false, WindowTone::muted},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt, false, WindowTone::muted},
        {0.95, std::nullopt, true, WindowTone::muted},  // unlimited whatever the fraction
        {0.9, QuotaSeverity::critical, true, WindowTone::muted},
        {0.1, QuotaSeverity::critical, false, WindowTone::critical},
        {0.1, QuotaSeverity::warning, false, WindowTone::warning},
        {std::nullopt, QuotaSeverity::warning, false, WindowTone::warning},
        {0.9, QuotaSeverity::normal, false, WindowTone::critical},  // normal does not suppress
    };
    for (const Row& row : rows) {
        QuotaWindow window;
        window.usedFraction = row.used;
        window.severity = row.severity;
        window.isUnlimited = row.unlimited;
        // A missing fraction prints as -99 so the failing row can still be told apart.
        EXPECT_EQ(windowTone(window), row.tone) << "used " << row.used.value_or(-99) << " unlimited " << row.unlimited;
    }
}

}  // namespace
}  // namespace tallyglass
