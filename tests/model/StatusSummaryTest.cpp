/*
 * Tests the tray texts built from a map of ProviderStatus per service. `compactSummary` gives one
 * short line for the most pressing window, `statusText` gives one service's state,
 * `everyServiceFailing` decides the failing state, and `toolTip` joins the summary with a line per
 * service. The `window` and `showing` helpers build snapshots fetched at the fixed `now`, so
 * countdowns and "Updated" times never move. Tests that print times pin the locale and zone with
 * DateTexts overrides and reset them at the end.
 */
#include "model/StatusSummary.h"

#include "model/DateTexts.h"

#include <gtest/gtest.h>

#include <limits>

namespace tallyglass {
namespace {

// 2025-03-14T14:05:00Z
constexpr Date now = Date::fromTimeIntervalSince1970(1741961100);
// NaN fractions and resets check that a value that is not a number never wins or prints.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// `resetsIn` counts seconds after `now`, and leaving it out leaves the window without a reset.
QuotaWindow window(std::optional<double> usedFraction, std::optional<double> resetsIn = std::nullopt,
                   bool isUnlimited = false) {
    QuotaWindow w;
    w.label = "Window";
    w.usedFraction = usedFraction;
    if (resetsIn) w.resetsAt = now.addingTimeInterval(*resetsIn);
    w.isUnlimited = isUnlimited;
    return w;
}

// Gives a status with a snapshot fetched at `now`, with no error and no loading flag, so it counts
// as answered.
ProviderStatus showing(std::vector<QuotaWindow> windows) {
    ProviderStatus status;
    status.snapshot = ProviderSnapshot{};
    status.snapshot->windows = std::move(windows);
    status.snapshot->fetchedAt = now;
    return status;
}

using Statuses = std::map<ProviderID, ProviderStatus>;

TEST(StatusSummaryTest, CompactSummaryShowsTheMostPressingWindow) {
    // A snapshot that is loading and has an error must still supply its figure: 0.9 used shows as
    // 10% left.
    ProviderStatus staleLoading = showing({window(0.9)});
    staleLoading.error = "Rate limited — backing off.";
    staleLoading.isLoading = true;

    // The window with the largest finite used fraction across all snapshots is chosen, skipping
    // unlimited, absent and NaN ones. The line shows the service's short tag and the remaining
    // percent, or "—" when nothing is measured. A tie keeps the first service in map order, which
    // here puts claude before openai. A countdown is added only for the chosen window, when its
    // reset is at least one second and under one day away: 7500.9 s reads 2h05m, 59 s reads 0h00m,
    // and 86,400 s adds nothing.
    const struct {
        const char* name;
        Statuses statuses;
        const char* expected;
    } cases[] = {
        {"nothing", {}, "\u2014"},
        {"not connected", {{ProviderID::claude, {}}, {ProviderID::cursor, {}}}, "\u2014"},
        {"nothing measured",
         {{ProviderID::claude, showing({window(0.9, 60, true), window(std::nullopt), window(nan)})}},
         "\u2014"},
        {"largest fraction across services",
         {{ProviderID::claude, showing({window(0.80)})}, {ProviderID::cursor, showing({window(0.95)})}},
         "Cu 5%"},
        {"largest fraction within a snapshot",
         {{ProviderID::openai, showing({window(0.3), window(nan), window(0.7), window(0.99, 60, true)})}},
         "GPT 30%"},
        {"NaN never wins",
         {{ProviderID::claude, showing({window(nan)})}, {ProviderID::copilot, showing({window(0.1)})}},
         "Co 90%"},
        {"tie keeps the first service",
         {{ProviderID::openai, showing({window(0.5)})}, {ProviderID::claude, showing({window(0.5)})}},
         "Cl 50%"},
        {"stale and loading still count", {{ProviderID::cursor, staleLoading}}, "Cu 10%"},
        {"rounds half away from zero", {{ProviderID::claude, showing({window(0.125)})}}, "Cl 88%"},
        {"rounds", {{ProviderID::claude, showing({window(0.834)})}}, "Cl 17%"},
        {"overdrawn", {{ProviderID::claude, showing({window(1.2)})}}, "Cl 0%"},
        {"unused", {{ProviderID::claude, showing({window(0.0)})}}, "Cl 100%"},
        {"negative", {{ProviderID::claude, showing({window(-0.3)})}}, "Cl 100%"},
        {"countdown", {{ProviderID::claude, showing({window(0.834, 7500.9)})}}, "Cl 17% \u00b7 2h05m"},
        {"under a minute", {{ProviderID::claude, showing({window(0.5, 59)})}}, "Cl 50% \u00b7 0h00m"},
        {"last second of the day", {{ProviderID::claude, showing({window(0.5, 86'399.9)})}}, "Cl 50% \u00b7 23h59m"},
        {"a day away", {{ProviderID::claude, showing({window(0.5, 86'400)})}}, "Cl 50%"},
        {"under a second", {{ProviderID::claude, showing({window(0.5, 0.9)})}}, "Cl 50%"},
        {"past", {{ProviderID::claude, showing({window(0.5, -30)})}}, "Cl 50%"},
        {"reset is no number", {{ProviderID::claude, showing({window(0.5, nan)})}}, "Cl 50%"},
        {"reset of another window is ignored",
         {{ProviderID::claude, showing({window(0.2, 600), window(0.6)})}},
         "Cl 40%"},
    };
    for (const auto& c : cases) {
        // The same `now` is passed here as the helpers used, so each reset offset is exact.
        EXPECT_EQ(compactSummary(c.statuses, now), c.expected) << c.name;
    }
}

// A snapshot with an error reads "Stale — error", whether or not it is loading. A snapshot that is
// loading without an error reads as updated at its fetch time. Loading with no snapshot reads
// "Refreshing…" even after an error. An error with no snapshot shows the error alone. An empty
// status reads "Not connected", and a service missing from the map gives empty text.
TEST(StatusSummaryTest, StatusTextFollowsLoadingErrorAndSnapshot) {
    DateTexts::setOverrides({"en_US", "UTC"});

    ProviderStatus refreshing;
    refreshing.isLoading = true;
    ProviderStatus refreshingAfterFailure = refreshing;
    refreshingAfterFailure.error = "Network error";
    ProviderStatus failed;
    failed.error = "Your Cursor session expired \u2014 click Connect to sign in again.";
    failed.errorIsAuth = true;
    ProviderStatus stale = showing({});
    stale.error = "Rate limited \u2014 backing off.";
    stale.isLoading = true;
    ProviderStatus updatedRefreshing = showing({});
    updatedRefreshing.isLoading = true;

    const Statuses statuses{
        {ProviderID::claude, stale},
        {ProviderID::copilot, refreshing},
        {ProviderID::cursor, failed},
        {ProviderID::openai, updatedRefreshing},
    };
    EXPECT_EQ(statusText(statuses, ProviderID::claude), "Stale \u2014 Rate limited \u2014 backing off.");
    EXPECT_EQ(statusText(statuses, ProviderID::copilot), "Refreshing\u2026");
    EXPECT_EQ(statusText(statuses, ProviderID::cursor),
              "Your Cursor session expired \u2014 click Connect to sign in again.");
    // The fetch time is `now`, printed in the pinned en_US form with a narrow no-break space
    // before "PM".
    EXPECT_EQ(statusText(statuses, ProviderID::openai), "Updated 2:05\u202fPM");

    EXPECT_EQ(statusText({{ProviderID::copilot, refreshingAfterFailure}}, ProviderID::copilot), "Refreshing\u2026");
    EXPECT_EQ(statusText({{ProviderID::copilot, ProviderStatus{}}}, ProviderID::copilot), "Not connected");
    EXPECT_EQ(statusText({}, ProviderID::copilot), "");

    DateTexts::setOverrides({});
}

// The failing state is what the tray shows instead of "nothing measured yet": it holds
// only once every service that was asked has failed and none shows a figure.
TEST(StatusSummaryTest, EveryServiceFailingOnlyWhenNoServiceShowsOrAwaitsFigures) {
    // A service counts as failed when it has an error and no snapshot with a measured fraction,
    // and the state holds only when at least one service was asked. Statuses that were never asked
    // or not set up are ignored. A first refresh still under way, a stale measured figure, or a
    // snapshot with no error each stop the failing state. A retry that is loading with an error
    // still counts as failed.
    ProviderStatus unreachable;
    unreachable.error = "Can't reach claude.ai \u2014 check your connection.";
    ProviderStatus retrying = unreachable;
    retrying.isLoading = true;
    ProviderStatus firstRefresh;
    firstRefresh.isLoading = true;
    ProviderStatus notSetUp;
    notSetUp.notSetUp = true;
    ProviderStatus staleFigures = showing({window(0.4)});
    staleFigures.error = "Server error (500) \u2014 retrying.";
    ProviderStatus staleUnmeasured = showing({window(std::nullopt)});
    staleUnmeasured.error = "Server error (500) \u2014 retrying.";

    struct Case {
        const char* name;
        Statuses statuses;
        bool failing;
    };
    const Case cases[] = {
        {"nothing asked yet", {{ProviderID::claude, {}}, {ProviderID::cursor, {}}}, false},
        {"nothing set up", {{ProviderID::claude, notSetUp}, {ProviderID::cursor, notSetUp}}, false},
        {"every asked service failed",
         {{ProviderID::claude, unreachable}, {ProviderID::cursor, unreachable}, {ProviderID::openai, notSetUp}},
         true},
        {"a retry under way still fails", {{ProviderID::claude, retrying}, {ProviderID::cursor, unreachable}}, true},
        {"one first refresh still to answer",
         {{ProviderID::claude, unreachable}, {ProviderID::cursor, firstRefresh}},
         false},
        {"stale figures still show", {{ProviderID::claude, unreachable}, {ProviderID::cursor, staleFigures}}, false},
        {"stale figures that measure nothing",
         {{ProviderID::claude, unreachable}, {ProviderID::cursor, staleUnmeasured}},
         true},
        {"one service answers", {{ProviderID::claude, unreachable}, {ProviderID::cursor, showing({})}}, false},
    };
    // Each case is checked on its own map, so services are only compared within one case.
    for (const Case& c : cases) EXPECT_EQ(everyServiceFailing(c.statuses), c.failing) << c.name;
}

// The first line is the compact summary, or "No figures — every service failed" when
// everyServiceFailing holds. Then comes one line per service in map order, with its name and
// status text. Services marked not set up get no line, and when every service is not set up a
// single prompt to connect replaces everything.
TEST(StatusSummaryTest, TheToolTipHasALinePerServiceThatHasASignIn) {
    DateTexts::setOverrides({"en_US", "UTC"});
    ProviderStatus claude;
    claude.error = "Can't reach claude.ai \u2014 check your connection.";
    ProviderStatus cursor;
    cursor.error = "Server error (500) \u2014 retrying.";
    ProviderStatus copilot;
    copilot.isLoading = true;
    ProviderStatus openai;
    openai.notSetUp = true;

    Statuses statuses{{ProviderID::claude, claude}, {ProviderID::cursor, cursor}, {ProviderID::openai, openai}};
    EXPECT_EQ(toolTip(statuses, now),
              "No figures \u2014 every service failed\n"
              "Claude: Can't reach claude.ai \u2014 check your connection.\n"
              "Cursor: Server error (500) \u2014 retrying.");

    // Copilot's first refresh is still under way, so not every service has failed, and the summary
    // falls back to "—".
    statuses[ProviderID::copilot] = copilot;
    EXPECT_EQ(toolTip(statuses, now),
              "\u2014\n"
              "Claude: Can't reach claude.ai \u2014 check your connection.\n"
              "Copilot: Refreshing\u2026\n"
              "Cursor: Server error (500) \u2014 retrying.");

    // 0.83 used leaves 17%, and 7,500 s reads 2h05m in the summary but "resets in 2 hours" in the
    // service line, after the plan and the window label.
    ProviderStatus answered = showing({window(0.83, 7'500)});
    answered.snapshot->plan = "Pro";
    statuses[ProviderID::copilot] = answered;
    EXPECT_EQ(toolTip(statuses, now),
              "Co 17% \u00b7 2h05m\n"
              "Claude: Can't reach claude.ai \u2014 check your connection.\n"
              "Copilot: Pro \u00b7 Window 17% left \u00b7 resets in 2 hours\n"
              "Cursor: Server error (500) \u2014 retrying.");

    // Both entries are not set up, so the tooltip is only the connect prompt and has no
    // per-service lines.
    EXPECT_EQ(toolTip({{ProviderID::claude, openai}, {ProviderID::cursor, openai}}, now),
              "Not set up yet \u2014 click to connect");
    DateTexts::setOverrides({});
}

}  // namespace
}  // namespace tallyglass
