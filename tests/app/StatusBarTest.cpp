// What a status bar gets from --status --format waybar, and when a following bar's line
// would change with the clock alone.

#include "ModelTestKit.h"

#include "app/StatusReport.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using Statuses = std::map<ProviderID, ProviderStatus>;

Statuses withSnapshot(ProviderID id, double used, Date fetchedAt) {
    Statuses statuses;
    for (const ProviderID each : allProviderIDs) statuses[each];
    statuses[id].snapshot = test::snapshotOf(id, used, fetchedAt);
    return statuses;
}

TEST(StatusBar, WaybarClassPercentageAndAlt) {
    const Date now = Date::fromTimeIntervalSince1970(1'800'000'000);
    struct Row {
        const char* name;
        double used;
        double ageSeconds;
        const char* expectedClass;
        int percentage;
    };
    const Row rows[] = {
        {"half left is normal", 0.4, 0, "normal", 40},
        {"half used warns", 0.5, 0, "warning", 50},
        {"a fifth left is critical", 0.8, 0, "critical", 80},
        {"overdrawn is critical and reads 100", 1.3, 0, "critical", 100},
        {"figures just under 20 minutes old", 0.8, 1199, "critical", 80},
        {"older figures are stale, whatever their level", 0.8, 1201, "stale", 80},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto document = StatusReport::waybar(
            withSnapshot(ProviderID::cursor, row.used, now.addingTimeInterval(-row.ageSeconds)), now);
        EXPECT_EQ(document["class"], row.expectedClass);
        EXPECT_EQ(document["percentage"], row.percentage);
        EXPECT_EQ(document["alt"], "cursor");
    }
    const auto error = StatusReport::waybar(withSnapshot(ProviderID::cursor, 0.4, now), now, "unreadable");
    EXPECT_EQ(error["class"], "error");
    EXPECT_EQ(error["tooltip"], "unreadable");
}

TEST(StatusBar, NextChangeIsTheCountdownsNextMinuteOrTurningStale) {
    const Date now = Date::fromTimeIntervalSince1970(1'800'000'000);
    const auto resettingIn = [&](double seconds, double ageSeconds = 0) {
        Statuses statuses = withSnapshot(ProviderID::claude, 0.5, now.addingTimeInterval(-ageSeconds));
        statuses[ProviderID::claude].snapshot->windows[0].resetsAt = now.addingTimeInterval(seconds);
        const std::optional<Date> next = StatusReport::nextChange(statuses, now);
        return next ? std::optional<double>(next->timeIntervalSince(now)) : std::nullopt;
    };
    EXPECT_DOUBLE_EQ(*resettingIn(7'530), 30);             // 2h05m30s: 2h04m in 30 s
    EXPECT_DOUBLE_EQ(*resettingIn(7'500.5), 0.5);
    EXPECT_DOUBLE_EQ(*resettingIn(30), 29);                // 0h00m until under a second
    EXPECT_DOUBLE_EQ(*resettingIn(86'400 + 100), 100);     // the countdown appears
    EXPECT_DOUBLE_EQ(*resettingIn(3 * 86'400), 1'200);     // only turning stale is ahead
    EXPECT_DOUBLE_EQ(*resettingIn(7'530, 1'190), 10);      // stale before the next minute
    EXPECT_DOUBLE_EQ(*resettingIn(3 * 86'400, 1'300), 2 * 86'400);  // already stale
    EXPECT_FALSE(resettingIn(-10, 1'300));                  // stale, and the reset is past
    EXPECT_FALSE(StatusReport::nextChange({}, now));
}

}  // namespace
}  // namespace tallyglass
