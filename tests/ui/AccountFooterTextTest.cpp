/*
 * Calls UsageAccountFooterText's two line builders directly on snapshots, with the user's zone set
 * west of UTC so that a date in that zone and the same date in UTC differ. The cases show which
 * date combinations give a cycle line and that only Copilot's full period is written in UTC.
 */
#include "ui/card/UsageAccountFooterText.h"

#include "model/DateTexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

// UTC midnights of 1 March and 1 April 2025.
constexpr Date march1 = Date::fromTimeIntervalSince1970(1740787200);
// The two constants are exactly one cycle apart, so each case only changes which of them is
// present.
constexpr Date april1 = Date::fromTimeIntervalSince1970(1743465600);

class AccountFooterTextTest : public ::testing::Test {
protected:
    // West of UTC, so a date written in the user's zone falls on the previous day.
    void SetUp() override { DateTexts::setOverrides({"en_US", "America/Los_Angeles"}); }
    void TearDown() override { DateTexts::setOverrides({}); }
};

// Sets only the fields the line builders read: service, cycle dates and fetch time.
ProviderSnapshot snapshot(ProviderID provider, std::optional<Date> start, std::optional<Date> end) {
    ProviderSnapshot s;
    s.provider = provider;
    s.cycleStart = start;
    s.cycleEnd = end;
    s.fetchedAt = Date::fromTimeIntervalSince1970(1741944413);  // 2025-03-14T09:26:53Z
    return s;
}

TEST_F(AccountFooterTextTest, CycleLineForEachCombinationOfDates) {
    struct Case {
        const char* name;
        ProviderSnapshot snapshot;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"copilot's period is written in UTC whatever the user's zone", snapshot(ProviderID::copilot, march1, april1),
         "Usage period: Mar 1, 2025 \u2013 Apr 1, 2025 (UTC)"},
        {"other services use the user's zone", snapshot(ProviderID::cursor, march1, april1),
         "Usage period: Feb 28, 2025 \u2013 Mar 31, 2025"},
        {"an end alone gives the end with a time, in the user's zone even for copilot",
         snapshot(ProviderID::copilot, std::nullopt, april1), "Cycle ends Mar 31, 2025, 5:00\u202fPM"},
        {"a start alone gives no line", snapshot(ProviderID::claude, march1, std::nullopt), std::nullopt},
        {"no dates give no line", snapshot(ProviderID::openai, std::nullopt, std::nullopt), std::nullopt},
    };
    for (const auto& c : cases) {
        // nullopt means the footer shows no cycle line at all.
        EXPECT_EQ(UsageAccountFooterText::cycleLine(c.snapshot), c.expected) << c.name;
    }
}

TEST_F(AccountFooterTextTest, UpdatedLineWritesTheFetchTimeInTheUserZone) {
    // The same fetch time that the UTC footer test shows in the morning appears hours earlier
    // here, in the user's zone.
    EXPECT_EQ(UsageAccountFooterText::updatedLine(snapshot(ProviderID::claude, {}, {})),
              "Updated Mar 14, 2025, 2:26\u202fAM");
}

}  // namespace
}  // namespace tallyglass
