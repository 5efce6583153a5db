/*
 * Tests how rate-limit figures read from the Codex CLI's session log become quota windows, detail
 * sections and a provider snapshot. The helpers build CodexRateLimits families whose timestamp
 * defaults to the time in written. They also build windows that are five hours or a week long and
 * reset an hour or a day after that time. The cases cover labels, where absolute and relative
 * resets land, dropping windows whose reset has passed, labelling per family, and the wording of
 * reached limits. They also cover holding lines dated in the future to now, credits and the spend
 * cap, and a snapshot built from such a line still feeding UsageHistory.
 */
#include "providers/openai/OpenAICodexLogUsage.h"

#include "OpenAIRecordDecoding.h"
#include "auth/tools/CodexSessionLog.h"
#include "model/UsageHistory.h"
#include "providers/openai/OpenAIProvider.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

// The line was written at 2025-03-14T09:00:00Z.
constexpr double written = 1741942800;

// Builds one family. The default timestamp is the moment named by written, so relative resets
// count from there.
CodexRateLimits::Family family(std::optional<std::string> id, std::optional<std::string> name,
                               std::optional<CodexRateLimits::Window> primary,
                               std::optional<CodexRateLimits::Window> secondary,
                               std::string timestamp = "2025-03-14T09:00:00.000Z") {
    return CodexRateLimits::Family{.limitID = std::move(id),
                                   .limitName = std::move(name),
                                   .primary = primary,
                                   .secondary = secondary,
                                   .timestamp = std::move(timestamp)};
}

// A log that holds only the plan's own family: id codex, no display name.
CodexRateLimits limits(std::optional<CodexRateLimits::Window> primary,
                       std::optional<CodexRateLimits::Window> secondary) {
    return CodexRateLimits{.families = {family("codex", std::nullopt, primary, secondary)}};
}

// A five-hour window (300 minutes) that resets an hour after the line was written, so it is still
// current at written + 600.
CodexRateLimits::Window fiveHours(double used) {
    return CodexRateLimits::Window{.usedPercent = used, .windowMinutes = 300, .resetsAt = written + 3600};
}
// A weekly window (10080 minutes) that resets a day after the line was written.
CodexRateLimits::Window week(double used) {
    return CodexRateLimits::Window{.usedPercent = used, .windowMinutes = 10080, .resetsAt = written + 86400};
}

// The parts of a window these tests compare. detail defaults to none, so a case may give just two
// fields. The stream operator lets gtest print mismatches readably.
struct Shown {
    std::string label;
    double used;
    std::optional<std::string> detail{};
    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Shown& shown) {
        return out << shown.label << " " << shown.used << " " << shown.detail.value_or("-");
    }
};

std::vector<Shown> shown(const std::vector<QuotaWindow>& windows) {
    std::vector<Shown> result;
    // A window with no used figure shows as -1, so it can be told apart from zero.
    for (const QuotaWindow& w : windows) result.push_back({w.label, w.used.value_or(-1), w.detail});
    return result;
}

TEST(OpenAICodexLogUsage, MapsTheLogsWindowsAsTheEndpointsAndDropsPassedResets) {
    // Ten minutes after the line was written, so a reset 300 seconds after the line has already
    // passed.
    const Date now = Date::fromTimeIntervalSince1970(written + 600);
    struct Case {
        const char* name;
        CodexRateLimits limits;
        std::vector<std::pair<std::string, double>> windows;  // label, reset (s since 1970)
    };
    // Each case lists the labels and absolute resets of the windows that survive. A window is left
    // out when its reset lies before now: a relative reset of 60 s lands at written + 60, which is
    // before written + 600. A window with neither a used figure nor a reset also yields nothing.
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
            // Log windows are percentages, so every limit is 100.
            EXPECT_EQ(windows[i].limit, 100);
        }
    }
    const auto first = OpenAICodexLogUsage::windows(cases[0].limits, now);
    // 42 percent used becomes a fraction of 0.42. The five-hour window is the subcycle and the
    // weekly window is the cycle.
    EXPECT_DOUBLE_EQ(first[0].usedFraction.value_or(0), 0.42);
    EXPECT_EQ(first[0].kind, WindowKind::subcycle);
    EXPECT_EQ(first[1].kind, WindowKind::cycle);
}

// The CLI writes one line per limit family: the plan's own windows come from "codex",
// every other family adds its windows under its own name, whichever spoke last.
TEST(OpenAICodexLogUsage, EveryFamilyGivesItsWindows) {
    const Date now = Date::fromTimeIntervalSince1970(written + 600);
    struct Case {
        const char* name;
        std::vector<CodexRateLimits::Family> families;
        std::vector<Shown> expected;
    };
    // A family other than the plan is labelled by its name, or by its id when it has no name, with
    // the window length in parentheses. A family without an id counts as the plan. When two labels
    // repeat, the later one gets #2, and so on.
    const Case cases[] = {
        {"plan and a model",
         {family("codex", std::nullopt, fiveHours(42), week(17.5)),
          family("gpt-5.1-codex-mini", "GPT-5.1-Codex-Mini", fiveHours(3), week(1))},
         {{"5-hour limit", 42},
          {"Weekly limit", 17.5},
          {"GPT-5.1-Codex-Mini (5h)", 3},
          {"GPT-5.1-Codex-Mini (7d)", 1}}},
        {"a model's family alone",
         {family("gpt-5.1-codex-mini", "GPT-5.1-Codex-Mini", fiveHours(3), std::nullopt)},
         {{"GPT-5.1-Codex-Mini (5h)", 3}}},
        {"no name: the id",
         {family("codex_other", std::nullopt, fiveHours(8), std::nullopt)},
         {{"codex_other (5h)", 8}}},
        {"an older CLI without ids is the plan",
         {family(std::nullopt, std::nullopt, fiveHours(12), std::nullopt)},
         {{"5-hour limit", 12}}},
        {"two families of one name stay apart",
         {family("a", "Mini", fiveHours(1), std::nullopt), family("b", "Mini", fiveHours(2), std::nullopt)},
         {{"Mini (5h)", 1}, {"Mini (5h) #2", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(OpenAICodexLogUsage::windows(CodexRateLimits{.families = c.families}, now)), c.expected);
    }
}

// A reached limit is red with its reason in words: the full window when one is full,
// else every window of the family.
TEST(OpenAICodexLogUsage, AReachedLimitSaysWhy) {
    const Date now = Date::fromTimeIntervalSince1970(written + 600);
    struct Case {
        const char* type;
        double primaryUsed;
        std::vector<Shown> expected;
    };
    // Every case flags the plan family as reached. When a window is full at 100 percent, only that
    // window gets the reason. When none is full, every window of the family gets it.
    // rate_limit_reached reads as its own words. Any other type follows Limit reached and a dash,
    // with underscores shown as spaces. An empty type says just Limit reached.
    const Case cases[] = {
        {"rate_limit_reached", 100, {{"5-hour limit", 100, "Rate limit reached"}, {"Weekly limit", 40, std::nullopt}}},
        {"workspace_member_credits_depleted",
         100,
         {{"5-hour limit", 100, "Limit reached — workspace member credits depleted"}, {"Weekly limit", 40}}},
        {"primary",
         70,
         {{"5-hour limit", 70, "Limit reached — primary"}, {"Weekly limit", 40, "Limit reached — primary"}}},
        {"", 70, {{"5-hour limit", 70, "Limit reached"}, {"Weekly limit", 40, "Limit reached"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CodexRateLimits::Family plan = family("codex", std::nullopt, fiveHours(c.primaryUsed), week(40));
        plan.rateLimitReachedType = c.type;
        const auto windows = OpenAICodexLogUsage::windows(CodexRateLimits{.families = {plan}}, now);
        EXPECT_EQ(shown(windows), c.expected);
        for (const QuotaWindow& w : windows) {
            // Red and a reason go together: a window is critical exactly when it carries a detail.
            EXPECT_EQ(w.severity == QuotaSeverity::critical, w.detail.has_value()) << w.label;
        }
    }
}

TEST(OpenAICodexLogUsage, ALineFromTheFutureIsNowAtMost) {
    // Now is the written time itself, so each stamp's expected offset is measured from it
    // directly.
    const Date now = Date::fromTimeIntervalSince1970(written);
    struct Case {
        const char* stamp;
        std::optional<double> recorded;  // seconds after `now`
        bool ahead;
    };
    // Stamps are read with or without fractions of a second and with zone offsets. An earlier
    // stamp keeps its own time. A later one is held to now. Thirty seconds ahead is held but not
    // flagged as ahead; five minutes ahead is flagged. An unreadable stamp gives no time and no
    // flag.
    const Case cases[] = {
        {"2025-03-14T09:00:00.000Z", 0, false},  {"2025-03-14T09:00:00Z", 0, false},
        {"2025-03-14T10:00:00+01:00", 0, false}, {"2025-03-14T08:00:00Z", -3600, false},
        {"2025-03-14T09:00:30Z", 0, false},  // two clocks a little apart
        {"2025-03-14T09:05:00Z", 0, true},       {"2999-01-01T00:00:00.000Z", 0, true},
        {"yesterday", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        CodexRateLimits figures{.families = {family("codex", std::nullopt, std::nullopt, std::nullopt, c.stamp)}};
        const auto recorded = OpenAICodexLogUsage::recordedAt(figures, now);
        ASSERT_EQ(recorded.has_value(), c.recorded.has_value());
        if (recorded) {
            EXPECT_DOUBLE_EQ(recorded->timeIntervalSince(now), *c.recorded);
        }
        EXPECT_EQ(OpenAICodexLogUsage::datedAhead(figures, now), c.ahead);
    }

    // A relative reset of a line dated 2999 counts from now, not from 2999.
    CodexRateLimits future{
        .families = {family("codex", std::nullopt,
                            CodexRateLimits::Window{.usedPercent = 5, .windowMinutes = 300, .resetsInSeconds = 100},
                            std::nullopt, "2999-01-01T00:00:00.000Z")}};
    // The far-future line's time is held to now, so its 100-second relative reset lands at now +
    // 100.
    const auto windows = OpenAICodexLogUsage::windows(future, now);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].resetsAt, now.addingTimeInterval(100));

    // Without a readable time, a relative reset cannot be placed: that window is left out.
    future.families[0].timestamp = "yesterday";
    EXPECT_TRUE(OpenAICodexLogUsage::windows(future, now).empty());
}

TEST(OpenAICodexLogUsage, CreditsAndTheSpendCapAreShown) {
    const Date now = Date::fromTimeIntervalSince1970(written + 600);
    // The plan family carries credits and an individual spend cap. The model family also carries a
    // balance, to show which family the credits row is taken from.
    CodexRateLimits::Family plan = family("codex", std::nullopt, fiveHours(10), std::nullopt);
    plan.credits = CodexRateLimits::Credits{.hasCredits = true, .unlimited = false, .balance = "125.50"};
    plan.individualLimit = CodexRateLimits::SpendCap{.limit = 500, .used = 125.5};
    CodexRateLimits::Family model = family("m", "Mini", fiveHours(1), std::nullopt);
    model.credits = CodexRateLimits::Credits{.balance = "1"};
    const CodexRateLimits figures{.families = {plan, model}};

    // Only the plan family's credits make a row. The model's balance of 1 adds nothing, and the
    // balance text is kept as written with the credits unit added.
    const auto sections = OpenAICodexLogUsage::sections(figures);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].title, "Credits & resets");
    ASSERT_EQ(sections[0].rows.size(), 1u);
    EXPECT_EQ(sections[0].rows[0].label, "Credit balance");
    EXPECT_EQ(sections[0].rows[0].value, "125.50 credits");

    // The windows are the plan's five-hour window, Mini's five-hour window, and then the spend
    // cap. 125.5 of 500 gives a fraction of 0.251.
    const auto windows = OpenAICodexLogUsage::windows(figures, now);
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[2].label, "Spend cap");
    EXPECT_EQ(windows[2].quantityText(), "125.5 / 500 credits used");
    EXPECT_DOUBLE_EQ(windows[2].usedFraction.value_or(-1), 0.251);

    // A plan family without credits gives no section.
    EXPECT_TRUE(OpenAICodexLogUsage::sections(CodexRateLimits{.families = {family("codex", {}, {}, {})}}).empty());
}

// A real session whose newest line is a model's family: the card still shows the plan's
// 5-hour and weekly windows, then the model's, and the credits the log carries.
TEST(OpenAICodexLogSnapshot, ASessionEndingOnAModelsLine) {
    const Date now = Date::fromTimeIntervalSince1970(1741944413);  // 2025-03-14T09:26:53Z
    // The result is optional, so the assertion stops the test if the fixture's text yields no
    // figures.
    const auto limits = CodexSessionLog::newestInText(test::openAIFixture("rollout_families.jsonl"));
    ASSERT_TRUE(limits);
    const SignInSource source{.provider = ProviderID::openai, .kind = SignInSourceKind::codexLog, .plan = "plus"};
    // The source's plan text plus becomes the snapshot's plan in title case, Plus.
    const ProviderSnapshot snapshot = OpenAIProvider::logSnapshot(*limits, source, now);

    EXPECT_EQ(shown(snapshot.windows), (std::vector<Shown>{{"5-hour limit", 42},
                                                           {"Weekly limit", 17.5},
                                                           {"GPT-5.1-Codex-Mini (5h)", 3},
                                                           {"GPT-5.1-Codex-Mini (7d)", 1}}));
    EXPECT_EQ(snapshot.plan, "Plus");
    // The note's age comes from the timestamp of the log line that was read, not from the written
    // constant.
    EXPECT_EQ(snapshot.notes, std::vector<std::string>{"From the Codex CLI's log, 24 min ago"});
    ASSERT_TRUE(snapshot.usageDetails);
    ASSERT_EQ(snapshot.usageDetails->size(), 1u);
    EXPECT_EQ(snapshot.usageDetails->at(0).rows.at(0).value, "125.50 credits");
}

// One line dated 2999 is "now" at most and says so; the history keeps taking points.
TEST(OpenAICodexLogSnapshot, ALineDatedAheadIsNowAndSaysSo) {
    const Date now = Date::fromTimeIntervalSince1970(written);
    CodexRateLimits figures = limits(fiveHours(10), week(20));
    figures.families[0].timestamp = "2999-01-01T00:00:00.000Z";
    // A default SignInSource is enough here. The line's far-future stamp is held to now, so
    // fetchedAt equals now and the note says so instead of giving an age.
    const ProviderSnapshot ahead = OpenAIProvider::logSnapshot(figures, SignInSource{}, now);
    EXPECT_EQ(ahead.fetchedAt, now);
    EXPECT_EQ(ahead.notes.at(0), "From the Codex CLI's log, dated ahead: shown as now");
    EXPECT_EQ(ahead.windows.size(), 2u);

    // Both snapshots go into the history: the held one at now, and an ordinary one fifteen minutes
    // later. That gives two samples for the weekly window.
    UsageHistory history;
    history.record(ahead, now);
    figures.families[0].timestamp = "2025-03-14T09:10:00.000Z";
    const Date later = now.addingTimeInterval(900);
    history.record(OpenAIProvider::logSnapshot(figures, SignInSource{}, later), later);
    EXPECT_EQ(history.samples(ProviderID::openai, "Weekly limit").size(), 2u);
}

}  // namespace
}  // namespace tallyglass
