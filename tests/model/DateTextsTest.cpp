/*
 * Pins DateTexts to a locale and time zone, then checks its fixed date and time forms, its
 * relative phrasing, its empty output for dates no calendar can hold, and the order in which
 * locale environment variables are read. The fixture pins en_US and UTC before each test and
 * clears the pin afterwards, so a test that repins to another locale does not leak into later
 * tests. The locale test is a plain TEST because it passes the environment values to
 * localeIDFromEnvironment directly and needs no pin.
 */
#include "model/DateTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tallyglass {
namespace {

// 2025-03-14T09:26:53Z, a Friday.
constexpr Date sample = Date::fromTimeIntervalSince1970(1741944413);

// Offsets are in seconds, the unit that addingTimeInterval takes in the tests below.
constexpr double minute = 60;
constexpr double hour = 3600;
constexpr double day = 86400;

class DateTextsTest : public ::testing::Test {
protected:
    void SetUp() override { DateTexts::setOverrides({"en_US", "UTC"}); }
    // An empty override set restores the unpinned behaviour for later tests in the same binary.
    void TearDown() override { DateTexts::setOverrides({}); }
};

TEST_F(DateTextsTest, FixedFormsInEnglish) {
    EXPECT_EQ(DateTexts::abbreviatedDate(sample), "Mar 14, 2025");
    // The character before AM is U+202F, a narrow no-break space, not an ordinary space, so the
    // expected strings must contain it exactly.
    EXPECT_EQ(DateTexts::abbreviatedDateShortTime(sample), "Mar 14, 2025, 9:26\u202FAM");
    EXPECT_EQ(DateTexts::shortTime(sample), "9:26\u202FAM");
}

TEST_F(DateTextsTest, FollowsThePinnedLocaleAndTimeZone) {
    DateTexts::setOverrides({"de_DE", "Europe/Berlin"});
    EXPECT_EQ(DateTexts::abbreviatedDate(sample), "14.03.2025");
    // On this date Berlin is one hour ahead of UTC, so 9:26 UTC is written as 10:26 on a 24-hour
    // clock.
    EXPECT_EQ(DateTexts::shortTime(sample), "10:26");
    EXPECT_EQ(DateTexts::relative(sample.addingTimeInterval(day), sample), "morgen");

    // Late evening in Los Angeles is already the next day in UTC.
    DateTexts::setOverrides({"en_US", "America/Los_Angeles"});
    const Date earlyUTC = Date::fromTimeIntervalSince1970(1741921200);  // 2025-03-14T03:00Z
    EXPECT_EQ(DateTexts::abbreviatedDate(earlyUTC), "Mar 13, 2025");
    // Passing Zone::utc overrides the pinned zone for this call only, so the same instant falls on
    // the UTC calendar day.
    EXPECT_EQ(DateTexts::abbreviatedDate(earlyUTC, DateTexts::Zone::utc), "Mar 14, 2025");
}

// Each offset is rounded to the nearest whole count of the largest unit that fits. For example, 59
// minutes 40 seconds is 3580 seconds, which rounds to 1 hour rather than 60 minutes, and 23 hours
// 40 minutes rounds to 24 hours, which is one day and so reads "tomorrow".
TEST_F(DateTextsTest, RelativeChoosesTheLargestUnitAndRounds) {
    const struct {
        double offset;
        const char* expected;
    } cases[] = {
        {0, "now"},
        {0.4, "now"},
        {45, "in 45 seconds"},
        {-5 * minute, "5 minutes ago"},
        {59 * minute + 40, "in 1 hour"},  // rounds up into the larger unit
        {3 * hour, "in 3 hours"},
        {5 * hour - 0.5, "in 5 hours"},  // an estimate made a moment before it is shown
        {-2 * hour - 20 * minute, "2 hours ago"},
        {23 * hour, "in 23 hours"},
        {23 * hour + 40 * minute, "tomorrow"},
        {day, "tomorrow"},
        {30 * hour, "tomorrow"},
        {36 * hour, "in 2 days"},
        {-day, "yesterday"},
        {-3 * day, "3 days ago"},
        {7 * day, "next week"},
        {15 * day, "in 2 weeks"},
        {90 * day, "in 3 months"},
        {400 * day, "next year"},
        {-3 * 365 * day, "3 years ago"},
    };
    // The table also fixes the day and week boundaries: 30 hours is 1.25 days and rounds down to
    // "tomorrow", 36 hours is 1.5 days and rounds up to 2 days, and 15 days is about 2.14 weeks
    // and reads "in 2 weeks".
    for (const auto& c : cases) {
        EXPECT_EQ(DateTexts::relative(sample.addingTimeInterval(c.offset), sample), c.expected) << c.offset;
    }
}

TEST_F(DateTextsTest, DatesOutsideTheCalendarAreWrittenAsNothing) {
    const Date nan{std::numeric_limits<double>::quiet_NaN()};
    const Date huge{1e300};
    // Both NaN and 1e300 seconds lie outside every calendar, so each form returns the empty string
    // instead of throwing. For relative, either argument being out of range is enough.
    for (const Date date : {nan, huge}) {
        EXPECT_EQ(DateTexts::abbreviatedDate(date), "");
        EXPECT_EQ(DateTexts::shortTime(date), "");
        EXPECT_EQ(DateTexts::relative(date, sample), "");
        EXPECT_EQ(DateTexts::relative(sample, date), "");
    }
}

// An empty string counts as unset, so the search falls through to the next variable. The codeset
// after the dot and the modifier after @ are dropped, and C, POSIX and C.UTF-8 all map to
// en_US_POSIX. Because LC_ALL is checked first, an LC_ALL of C overrides a German LANG.
TEST(DateTextsLocale, EnvironmentOrderIsLcAllThenLcTimeThenLang) {
    const struct {
        const char* lcAll;
        const char* lcTime;
        const char* lang;
        std::optional<std::string> expected;
    } cases[] = {
        {"fr_FR.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8", "fr_FR"},
        {nullptr, "de_DE.UTF-8", "en_GB.UTF-8", "de_DE"},
        {"", "", "en_GB.UTF-8", "en_GB"},
        {nullptr, nullptr, "de_DE.UTF-8@euro", "de_DE"},
        {nullptr, nullptr, "de_AT@euro", "de_AT"},
        {"C", nullptr, "de_DE.UTF-8", "en_US_POSIX"},
        {nullptr, "POSIX", nullptr, "en_US_POSIX"},
        {nullptr, "C.UTF-8", nullptr, "en_US_POSIX"},
        {nullptr, nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        // With nothing set the result is nullopt, and the choice of locale is left to the caller.
        EXPECT_EQ(DateTexts::localeIDFromEnvironment(c.lcAll, c.lcTime, c.lang), c.expected);
    }
}

}  // namespace
}  // namespace tallyglass
