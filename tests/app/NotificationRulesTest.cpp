// When a warning is due for one window, and what it says: the rules alone, with the
// memory of what was sent handed from call to call as the notifier does.

#include "app/notify/NotificationRules.h"
#include "model/DateTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace tallyglass {
namespace {

using Kind = UsageNotificationKind;

const Date now = Date::fromTimeIntervalSince1970(1'741'944'413);  // 2025-03-14 09:26:53 UTC

class NotificationRulesTest : public ::testing::Test {
protected:
    void SetUp() override { DateTexts::setOverrides({"en_US", "UTC"}); }
    void TearDown() override { DateTexts::setOverrides({}); }

    static QuotaWindow window(std::optional<double> used, std::optional<double> resetIn = 8'000) {
        QuotaWindow w;
        w.label = "Current session";
        w.usedFraction = used;
        if (resetIn) w.resetsAt = now.addingTimeInterval(*resetIn);
        return w;
    }

    // The kind of warning the window gets now, if any.
    std::optional<Kind> judge(const QuotaWindow& w, std::optional<double> rate = std::nullopt, Date at = now) {
        const auto notification = NotificationRules::forWindow(ProviderID::claude, w, rate, at, memory);
        return notification ? std::optional(notification->kind) : std::nullopt;
    }

    NotificationMemory memory;
};

TEST_F(NotificationRulesTest, EachWarningReadsLikeTheCard) {
    // 12% left, 2h 13m 20s to the reset.
    auto low = NotificationRules::forWindow(ProviderID::claude, window(0.88), std::nullopt, now, memory);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->kind, Kind::runningLow);
    EXPECT_EQ(low->key, "claude|Current session");
    EXPECT_EQ(low->summary, "Claude \u00b7 Current session");
    EXPECT_EQ(low->body, "12% left, resets in 2h 13m");
    EXPECT_FALSE(low->isCritical);

    auto reached = NotificationRules::forWindow(ProviderID::claude, window(1.0), std::nullopt, now, memory);
    ASSERT_TRUE(reached);
    EXPECT_EQ(reached->kind, Kind::limitReached);
    EXPECT_EQ(reached->body, "Limit reached, resets in 2h 13m");
    EXPECT_TRUE(reached->isCritical);

    // Half used, 0.1 per hour: gone in 5 hours, two days before the reset.
    NotificationMemory fresh;
    auto runsOut = NotificationRules::forWindow(ProviderID::openai, window(0.5, 2 * 86'400 + 3'600), 0.1, now, fresh);
    ASSERT_TRUE(runsOut);
    EXPECT_EQ(runsOut->kind, Kind::runsOutBeforeReset);
    EXPECT_EQ(runsOut->summary, "ChatGPT \u00b7 Current session");
    EXPECT_EQ(runsOut->body, "Runs out in 5 hours at this rate, resets in 2d 1h");
    EXPECT_FALSE(runsOut->isCritical);

    ProviderStatus signedOut;
    signedOut.error = "Session expired.";
    signedOut.errorIsAuth = true;
    auto out = NotificationRules::forSignOut(ProviderID::claude, true, signedOut);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->kind, Kind::signedOut);
    EXPECT_EQ(out->key, "claude");
    EXPECT_EQ(out->summary, "Claude");
    EXPECT_EQ(out->body, "Signed out \u2014 open tallyglass to sign in again");
}

TEST_F(NotificationRulesTest, TheMostUrgentWarningThatHoldsIsChosen) {
    struct Case {
        const char* name;
        QuotaWindow window;
        std::optional<double> rate;
        std::optional<Kind> expected;
    };
    QuotaWindow severe = window(0.3);
    severe.severity = QuotaSeverity::critical;
    QuotaWindow warned = window(0.3);
    warned.severity = QuotaSeverity::warning;
    QuotaWindow unlimited = window(1.0);
    unlimited.isUnlimited = true;
    const Case cases[] = {
        {"plenty left", window(0.3), std::nullopt, std::nullopt},
        {"warning tone is not enough", window(0.6), std::nullopt, std::nullopt},
        {"critical tone", window(0.8), std::nullopt, Kind::runningLow},
        {"critical tone outranks the projection", window(0.85), 0.5, Kind::runningLow},
        {"used up", window(1.0), std::nullopt, Kind::limitReached},
        {"overdrawn", window(1.4), std::nullopt, Kind::limitReached},
        {"the service says the limit is reached", severe, std::nullopt, Kind::limitReached},
        {"the service warns", warned, std::nullopt, std::nullopt},
        {"projection before the reset", window(0.4, 86'400), 0.1, Kind::runsOutBeforeReset},
        {"projection after the reset", window(0.4, 3'600), 0.1, std::nullopt},
        {"no fraction", window(std::nullopt), 0.1, std::nullopt},
        {"not a number", window(std::nan("")), 0.1, std::nullopt},
        {"unlimited", unlimited, std::nullopt, std::nullopt},
        {"a period that already ended", window(0.95, -60), std::nullopt, std::nullopt},
        {"no reset time", window(0.95, std::nullopt), std::nullopt, Kind::runningLow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memory = {};
        EXPECT_EQ(judge(c.window, c.rate), c.expected);
    }
}

TEST_F(NotificationRulesTest, OncePerPeriodUntilTheResetMovesOnEvenWhenTheServiceFlaps) {
    EXPECT_EQ(judge(window(0.85)), Kind::runningLow);
    EXPECT_EQ(judge(window(0.87)), std::nullopt);
    // The reset drifting by seconds (a service that sends "now plus seconds left") is the same period.
    EXPECT_EQ(judge(window(0.9, 8'030)), std::nullopt);
    // Limit reached is a new, more urgent warning; running low still holds but was told.
    EXPECT_EQ(judge(window(1.0)), Kind::limitReached);
    EXPECT_EQ(judge(window(1.0)), std::nullopt);
    EXPECT_EQ(judge(window(0.9)), std::nullopt);

    // A service flapping between two answers within the period re-arms nothing.
    for (int flap = 0; flap < 20; ++flap) {
        EXPECT_EQ(judge(window(flap % 2 == 0 ? 0.5 : 1.0)), std::nullopt) << flap;
        EXPECT_EQ(judge(window(flap % 2 == 0 ? 0.85 : 0.2)), std::nullopt) << flap;
    }

    // The next period: everything may come again.
    const double nextPeriod = 8'000 + 5 * 3'600;
    EXPECT_EQ(judge(window(0.85, nextPeriod)), Kind::runningLow);
    EXPECT_EQ(judge(window(1.0, nextPeriod)), Kind::limitReached);
}

// Sequences that cross a level, drop back below it and cross again. A warning that
// holds together with a more urgent one counts as told with it: dropping back to it
// within the period brings nothing, and the next period tells the top one again.
TEST_F(NotificationRulesTest, DroppingBackAndCrossingAgainTellsOncePerPeriod) {
    const double nextPeriod = 8'000 + 5 * 3'600;
    struct Step {
        double used;
        std::optional<double> rate;
        double resetIn;
        std::optional<Kind> expected;
    };
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    };
    const Sequence sequences[] = {
        {"straight to the limit, back to running low, the limit again",
         {{1.0, std::nullopt, 8'000, Kind::limitReached},
          {0.9, std::nullopt, 8'000, std::nullopt},
          {1.0, std::nullopt, 8'000, std::nullopt},
          {0.9, std::nullopt, 8'000, std::nullopt},
          {1.0, std::nullopt, nextPeriod, Kind::limitReached},
          {0.9, std::nullopt, nextPeriod, std::nullopt}}},
        {"low and on course to run out, back to the projection alone, low again",
         {{0.85, 0.2, 86'400, Kind::runningLow},
          {0.5, 0.2, 86'400, std::nullopt},
          {0.85, 0.2, 86'400, std::nullopt},
          {0.85, 0.2, 86'400 + 7 * 86'400, Kind::runningLow},
          {0.5, 0.2, 86'400 + 7 * 86'400, std::nullopt}}},
        {"the limit with every warning holding, then each in turn",
         {{1.0, 0.2, 86'400, Kind::limitReached},
          {0.85, 0.2, 86'400, std::nullopt},
          {0.5, 0.2, 86'400, std::nullopt},
          {0.3, std::nullopt, 86'400, std::nullopt},
          {1.0, 0.2, 86'400, std::nullopt}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        memory = {};
        int index = 0;
        for (const Step& step : sequence.steps) {
            EXPECT_EQ(judge(window(step.used, step.resetIn), step.rate), step.expected) << "step " << index++;
        }
    }
}

TEST_F(NotificationRulesTest, TheProjectionRearmsOnlyWithTheNextPeriod) {
    EXPECT_EQ(judge(window(0.4, 86'400), 0.1), Kind::runsOutBeforeReset);
    // The pace wobbles: gone, then back.
    EXPECT_EQ(judge(window(0.41, 86'400), std::nullopt), std::nullopt);
    EXPECT_EQ(judge(window(0.42, 86'400), 0.1), std::nullopt);
    EXPECT_EQ(judge(window(0.1, 86'400 + 7 * 86'400), 0.1), Kind::runsOutBeforeReset);
}

TEST_F(NotificationRulesTest, ForgetsPeriodsThatEndedAndSurvivesCorruptMemory) {
    ProviderSnapshot snapshot;
    snapshot.provider = ProviderID::claude;
    snapshot.windows = {window(0.9)};
    ASSERT_EQ(NotificationRules::forSnapshot(snapshot, {}, now, memory).size(), 1u);
    ASSERT_TRUE(memory.sent.contains("claude|Current session"));
    // Stored and read back, it still holds the warning back.
    memory = NotificationMemory::fromJSON(nlohmann::json::parse(memory.toJSON().dump()));
    EXPECT_TRUE(NotificationRules::forSnapshot(snapshot, {}, now, memory).empty());

    // A day later the window is gone from the answer; what was sent for it goes too.
    snapshot.windows = {};
    NotificationRules::forSnapshot(snapshot, {}, now.addingTimeInterval(86'400), memory);
    EXPECT_TRUE(memory.sent.empty());

    const char* damaged[] = {
        "[]",
        "null",
        R"({"claude|Weekly": 3})",
        R"({"claude|Weekly": {"runningLow": "soon", "bogus": 1}})",
        R"({"claude|Weekly": {"runningLow": 1e400}})",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        const auto parsed = nlohmann::json::parse(text, nullptr, false);
        EXPECT_TRUE(NotificationMemory::fromJSON(parsed).sent.empty());
    }
}

TEST_F(NotificationRulesTest, SignOutOnlyAfterAnEarlierSuccess) {
    ProviderStatus authFailure;
    authFailure.error = "Session expired.";
    authFailure.errorIsAuth = true;
    ProviderStatus otherFailure = authFailure;
    otherFailure.errorIsAuth = false;
    ProviderStatus staleAuth = authFailure;
    staleAuth.snapshot = ProviderSnapshot{};

    EXPECT_TRUE(NotificationRules::forSignOut(ProviderID::cursor, true, authFailure));
    EXPECT_FALSE(NotificationRules::forSignOut(ProviderID::cursor, false, authFailure));
    EXPECT_FALSE(NotificationRules::forSignOut(ProviderID::cursor, true, otherFailure));
    EXPECT_FALSE(NotificationRules::forSignOut(ProviderID::cursor, true, staleAuth));

    // Flapping between 401 and 200: once per hour per service.
    std::optional<Date> lastSent;
    int sent = 0;
    for (int minute = 0; minute < 120; ++minute) {
        const Date at = now.addingTimeInterval(minute * 60.0);
        if (NotificationRules::forSignOut(ProviderID::cursor, true, authFailure, at, lastSent)) ++sent;
    }
    EXPECT_EQ(sent, 2);
    std::optional<Date> other;
    EXPECT_TRUE(NotificationRules::forSignOut(ProviderID::claude, true, authFailure, now, other));
}

}  // namespace
}  // namespace tallyglass
