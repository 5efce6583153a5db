/*
 * Tests how a decoded Codex usage body from the service becomes quota windows, notes and detail
 * sections. Each limit's primary and secondary windows become percent windows labelled from their
 * length. Flags on a limit mark all of its windows critical and give a reason. A spend control
 * becomes a Spend cap window, and credits become rows in sections. Further cases cover duration
 * text, numbering of repeated labels, whole service bodies, and rejecting bodies that hold no
 * usage field.
 */
#include "providers/openai/OpenAICodexUsage.h"

#include "OpenAIRecordDecoding.h"
#include "model/DateTexts.h"
#include "model/DecodingError.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace tallyglass {
namespace {

using test::decodedAsOpenAI;

const Date now = Date::fromTimeIntervalSince1970(1741944413);  // 2025-03-14T09:26:53Z

// One window object, decoded as the primary window of a limit, along with what the single
// resulting window should show. expectedReset is none when the window gives no reset.
struct WindowCase {
    std::string name;
    std::string window;  // one window object
    std::string expectedLabel;
    WindowKind expectedKind;
    double expectedFraction;
    double expectedUsed;
    std::optional<Date> expectedReset;
};

TEST(OpenAICodexUsage, MapsEachWindowOfALimit) {
    // Only the limit named Plan usage gets the 5-hour and Weekly wording, for exactly 18000 and
    // 604800 seconds. Other lengths and other limits use the name followed by a short duration. A
    // window up to a day long is a subcycle and a longer one is a cycle, as 86400 against 90000
    // shows. A window with no length is a cycle. reset_after_seconds counts from now, so 3600
    // lands an hour after now.
    const std::vector<WindowCase> cases{
        {"Plan usage", R"({"used_percent": 42, "limit_window_seconds": 18000, "reset_after_seconds": 3600})",
         "5-hour limit", WindowKind::subcycle, 0.42, 42, now.addingTimeInterval(3600)},
        {"Plan usage", R"({"used_percent": 10, "limit_window_seconds": 604800})", "Weekly limit", WindowKind::cycle,
         0.1, 10, std::nullopt},
        {"Plan usage", R"({"used_percent": 0, "limit_window_seconds": 86400})", "Plan usage (1d)", WindowKind::subcycle,
         0, 0, std::nullopt},
        {"Plan usage", R"({"used_percent": 1, "limit_window_seconds": 90000})", "Plan usage (25h)", WindowKind::cycle,
         0.01, 1, std::nullopt},
        {"Plan usage", R"({"used_percent": 1})", "Plan usage", WindowKind::cycle, 0.01, 1, std::nullopt},
        // The weekly and five-hour wording belongs to the plan limit only.
        {"Codex", R"({"used_percent": 3, "limit_window_seconds": 604800})", "Codex (7d)", WindowKind::cycle, 0.03, 3,
         std::nullopt},
        {"Codex", R"({"used_percent": 3, "limit_window_seconds": 18000})", "Codex (5h)", WindowKind::subcycle, 0.03, 3,
         std::nullopt},
        // The fraction is clamped, the amount is not.
        {"Plan usage", R"({"used_percent": 130, "limit_window_seconds": 18000})", "5-hour limit", WindowKind::subcycle,
         1, 130, std::nullopt},
        {"Plan usage", R"({"used_percent": -4, "limit_window_seconds": 18000})", "5-hour limit", WindowKind::subcycle,
         0, -4, std::nullopt},
        // A readable reset_at wins over reset_after_seconds; an unreadable one falls back.
        {"Plan usage", R"({"used_percent": 5, "reset_at": "2025-03-18T00:00:00Z", "reset_after_seconds": 60})",
         "Plan usage", WindowKind::cycle, 0.05, 5, Date::fromTimeIntervalSince1970(1742256000)},
        {"Plan usage", R"({"used_percent": 5, "reset_at": 1742256000})", "Plan usage", WindowKind::cycle, 0.05, 5,
         Date::fromTimeIntervalSince1970(1742256000)},
        {"Plan usage", R"({"used_percent": 5, "reset_at": "soon", "reset_after_seconds": 60})", "Plan usage",
         WindowKind::cycle, 0.05, 5, now.addingTimeInterval(60)},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.window);
        // The window text is wrapped as the primary window of an otherwise empty limit, so exactly
        // one window is expected.
        const auto limit = decodedAsOpenAI<OpenAICodexUsage::Limit>(R"({"primary_window": )" + c.window + "}");
        const auto windows = OpenAICodexUsage::windows(limit, c.name, now);
        ASSERT_EQ(windows.size(), 1u);
        const QuotaWindow& w = windows[0];
        EXPECT_EQ(w.label, c.expectedLabel);
        EXPECT_EQ(w.kind, c.expectedKind);
        ASSERT_TRUE(w.usedFraction);
        EXPECT_DOUBLE_EQ(*w.usedFraction, c.expectedFraction);
        // used keeps the raw percent, while usedFraction above is clamped to the range 0 to 1. So
        // 130 gives 130 and 1, and -4 gives -4 and 0.
        EXPECT_EQ(w.used, c.expectedUsed);
        EXPECT_EQ(w.limit, 100);
        EXPECT_EQ(w.unit, QuotaUnit::percent);
        EXPECT_EQ(w.resetsAt, c.expectedReset);
        EXPECT_FALSE(w.isUnlimited);
        // None of these plain windows is active or unlimited, and none has a detail or an overage.
        EXPECT_FALSE(w.isActive);
        EXPECT_FALSE(w.detail || w.overage);
    }
}

// Red needs a reason in words: a flagged limit's windows say which flag, or the reason
// the service gave.
TEST(OpenAICodexUsage, BlockedLimitMarksBothWindowsCriticalAndSaysWhy) {
    struct Case {
        std::string flags;
        std::optional<QuotaSeverity> expected;
        std::optional<std::string> detail;
    };
    // limit_reached wins over allowed false. A reached type is read from text or from an object's
    // type field. usage_limit_reached reads as its own words, while other types follow Limit
    // reached and a dash, with underscores shown as spaces. A number in that place is ignored.
    // Without either flag, or with allowed true and limit_reached false, no severity is set.
    const std::vector<Case> cases{
        {R"("limit_reached": true,)", QuotaSeverity::critical, "Limit reached"},
        {R"("allowed": false,)", QuotaSeverity::critical, "Not allowed on this plan"},
        {R"("allowed": false, "limit_reached": true,)", QuotaSeverity::critical, "Limit reached"},
        {R"("limit_reached": true, "rate_limit_reached_type": "usage_limit_reached",)", QuotaSeverity::critical,
         "Usage limit reached"},
        {R"("limit_reached": true, "rate_limit_reached_type": {"type": "workspace_owner_credits_depleted"},)",
         QuotaSeverity::critical, "Limit reached — workspace owner credits depleted"},
        {R"("limit_reached": true, "rate_limit_reached_type": 7,)", QuotaSeverity::critical, "Limit reached"},
        {R"("allowed": true, "limit_reached": false,)", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const auto limit = decodedAsOpenAI<OpenAICodexUsage::Limit>(
            "{" + c.flags + R"("primary_window": {"used_percent": 1}, "secondary_window": {"used_percent": 2}})");
        const auto windows = OpenAICodexUsage::windows(limit, "Plan usage", now);
        ASSERT_EQ(windows.size(), 2u);
        for (const QuotaWindow& w : windows) {
            // Both windows of the limit share the same severity and reason.
            EXPECT_EQ(w.severity, c.expected);
            EXPECT_EQ(w.detail, c.detail);
        }
    }
}

// A workspace member's cap, in whatever shape the service sends it.
TEST(OpenAICodexUsage, SpendControlIsASpendWindow) {
    struct Case {
        std::string control;
        std::optional<std::string> quantity;  // none: no window
        std::optional<double> fraction;
        bool reached;
    };
    // individual_limit may take several shapes. It may be an object with limit and used, or with
    // amount and spent, as numbers or numeric text. It may be a bare number or numeric text, which
    // gives only the amount included. Or it may carry used_percent. Spending 330 of 300 clamps the
    // fraction to 1. Unreadable shapes give no window unless reached is true, which makes a full
    // window with no quantity.
    const std::vector<Case> cases{
        {R"({"reached": false, "individual_limit": {"limit": "2000", "used": "500"}})", "500 / 2000 credits used", 0.25,
         false},
        {R"({"reached": false, "individual_limit": {"amount": 300, "spent": 330}})", "330 / 300 credits used", 1,
         false},
        {R"({"reached": false, "individual_limit": 2000})", "2000 credits included", std::nullopt, false},
        {R"({"reached": false, "individual_limit": "2000.5"})", "2000.5 credits included", std::nullopt, false},
        {R"({"individual_limit": {"used_percent": 61}})", "61% used", 0.61, false},
        {R"({"reached": true, "individual_limit": 2000})", "2000 credits included", 1, true},
        {R"({"reached": true, "individual_limit": null})", std::nullopt, 1, true},
        {R"({"reached": false, "individual_limit": null})", std::nullopt, std::nullopt, false},
        {R"({"reached": false, "individual_limit": "lots"})", std::nullopt, std::nullopt, false},
        {R"({"reached": false, "individual_limit": [1, 2]})", std::nullopt, std::nullopt, false},
        {R"("on")", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const auto usage =
            decodedAsOpenAI<OpenAICodexUsage>(R"({"rate_limit": null, "spend_control": )" + c.control + "}");
        const auto windows = usage.windows(now);
        // A case with neither a quantity nor reached expects no window at all.
        if (!c.quantity && !c.reached) {
            EXPECT_TRUE(windows.empty());
            continue;
        }
        ASSERT_EQ(windows.size(), 1u);
        const QuotaWindow& w = windows[0];
        EXPECT_EQ(w.label, "Spend cap");
        EXPECT_EQ(w.quantityText(), c.quantity);
        EXPECT_EQ(w.usedFraction, c.fraction);
        EXPECT_EQ(w.severity == QuotaSeverity::critical, c.reached);
        // Only a reached cap is critical, and it always carries the reason Spend cap reached.
        EXPECT_EQ(w.detail, c.reached ? std::optional<std::string>("Spend cap reached") : std::nullopt);
    }
}

TEST(OpenAICodexUsage, AWorkspaceMembersBody) {
    // As the expectations show, this body has a reached plan limit with a workspace-member reason,
    // a model limit not allowed on the plan, and a fully spent cap.
    const auto usage = decodedAsOpenAI<OpenAICodexUsage>(test::openAIFixture("wham_usage_workspace.json"));
    const auto windows = usage.windows(now);
    std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>> shown;
    for (const QuotaWindow& w : windows) shown.emplace_back(w.label, w.quantityText(), w.detail);
    const std::string reason = "Workspace member usage limit reached";
    EXPECT_EQ(shown, (std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>>{
                         {"5-hour limit", "40% used", reason},
                         {"Weekly limit", "100% used", reason},
                         {"GPT-5.1-Codex-Max (5h)", "8% used", "Not allowed on this plan"},
                         {"Spend cap", "2000 / 2000 credits used", "Spend cap reached"},
                     }));
    // The window keeps what the service said; only the text is held to 0–100 %.
    EXPECT_EQ(windows[1].used, 104);
    // Each of these windows carries a reason, and each one is critical.
    for (const QuotaWindow& w : windows) EXPECT_EQ(w.severity, QuotaSeverity::critical) << w.label;
}

TEST(OpenAICodexUsage, WindowsWithoutAPercentageAreDropped) {
    // The primary window has a length but no used_percent, so only the secondary window survives.
    const auto limit = decodedAsOpenAI<OpenAICodexUsage::Limit>(
        R"({"primary_window": {"limit_window_seconds": 18000}, "secondary_window": {"used_percent": 2}})");
    const auto windows = OpenAICodexUsage::windows(limit, "Plan usage", now);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].used, 2);
    // With no limit at all, there are no windows.
    EXPECT_TRUE(OpenAICodexUsage::windows(std::nullopt, "Plan usage", now).empty());
}

TEST(OpenAICodexUsage, DurationTexts) {
    // The length is first rounded to whole seconds, then shown in the largest unit that divides it
    // evenly: 5400 s is 90m, not 1.5h, and 129600 s is 36h. So 59.5 s becomes 60 s and shows as
    // 1m, and 3599.6 s shows as 1h. Zero, negative, missing and infinite lengths give no text.
    const std::vector<std::pair<std::optional<double>, std::optional<std::string>>> cases{
        {18000, "5h"},
        {604800, "7d"},
        {5400, "90m"},
        {129600, "36h"},
        {45, "45s"},
        {59.5, "1m"},
        {3599.6, "1h"},
        {0, std::nullopt},
        {-60, std::nullopt},
        {std::nullopt, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& [seconds, expected] : cases) {
        // The message prints -1 for a missing length.
        EXPECT_EQ(OpenAICodexUsage::duration(seconds), expected) << (seconds ? *seconds : -1);
    }
    // An absurd length still gives some text rather than undefined arithmetic.
    EXPECT_TRUE(OpenAICodexUsage::duration(1e300).has_value());
}

TEST(OpenAICodexUsage, RepeatedLabelsAreNumbered) {
    // Four default windows with only their labels set. The third also gets a used value, to show
    // that renaming keeps the rest.
    std::vector<QuotaWindow> windows(4);
    windows[0].label = "Codex (5h)";
    windows[1].label = "Weekly limit";
    windows[2].label = "Codex (5h)";
    windows[3].label = "Codex (5h)";
    windows[2].used = 7;
    // The first window with a label keeps it. Later repeats get #2, #3 in order of appearance, and
    // labels that don't repeat are left alone.
    const auto unique = OpenAICodexUsage::uniquingLabels(windows);
    std::vector<std::string> labels;
    for (const QuotaWindow& w : unique) labels.push_back(w.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Codex (5h)", "Weekly limit", "Codex (5h) #2", "Codex (5h) #3"}));
    EXPECT_EQ(unique[2].used, 7);  // only the label changes
}

TEST(OpenAICodexUsage, AllWindowsInOrderFromTheServiceBody) {
    // The windows come out in the body's order. Two limits both give Codex (5h), so the second of
    // them is numbered.
    const auto usage = decodedAsOpenAI<OpenAICodexUsage>(test::openAIFixture("wham_usage.json"));
    const auto windows = usage.windows(now);
    std::vector<std::string> labels;
    for (const QuotaWindow& w : windows) labels.push_back(w.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"5-hour limit", "Weekly limit", "Codex Cloud (5h)", "Codex (5h)",
                                                "Codex (5h) #2"}));
    // Only the third window's limit is flagged, so only that window is critical.
    EXPECT_EQ(windows[2].severity, QuotaSeverity::critical);
    EXPECT_EQ(windows[3].severity, std::nullopt);
}

TEST(OpenAICodexUsage, RejectsBodiesWithoutUsageFields) {
    // Decoding needs at least one recognised usage key. Otherwise it throws a DecodingError of
    // kind dataCorrupted with this message.
    try {
        decodedAsOpenAI<OpenAICodexUsage>(R"({"plan_type": "plus"})");
        FAIL() << "decoded a body without usage fields";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.debugDescription(), "No recognized OpenAI usage fields.");
    }
    // A present key counts even when null.
    const auto creditsOnly = decodedAsOpenAI<OpenAICodexUsage>(R"({"credits": null})");
    // A body with only credits has no windows and no sections, but it still gets the standing
    // shared-usage note.
    EXPECT_TRUE(creditsOnly.windows(now).empty());
    EXPECT_EQ(creditsOnly.notes(), std::vector<std::string>{"Shared by Codex & Work"});
    EXPECT_TRUE(creditsOnly.sections().empty());
    // A null rate_limit also counts as a present key.
    EXPECT_NO_THROW(decodedAsOpenAI<OpenAICodexUsage>(R"({"rate_limit": null})"));
    // The balance is text; a number means the format changed.
    EXPECT_THROW(decodedAsOpenAI<OpenAICodexUsage>(R"({"credits": {"balance": 12.5}})"), DecodingError);
}

TEST(OpenAICodexUsage, NotesMentionAReachedOverageLimit) {
    // overage_limit_reached adds its note after the standing Shared by Codex & Work note.
    const auto usage = decodedAsOpenAI<OpenAICodexUsage>(R"({"credits": {"overage_limit_reached": true}})");
    EXPECT_EQ(usage.notes(), (std::vector<std::string>{"Shared by Codex & Work", "Overage limit reached"}));
}

TEST(OpenAICodexUsage, CreditBalanceRow) {
    // unlimited true wins over any balance. Otherwise the balance text is shown as given, with the
    // credits unit added. With no balance and not unlimited, there is no section at all.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {R"({"unlimited": true, "balance": "40"})", "Unlimited"},
        {R"({"unlimited": false, "balance": "12.5"})", "12.5 credits"},
        {R"({"balance": "0"})", "0 credits"},
        {R"({"unlimited": false})", std::nullopt},
    };
    for (const auto& [credits, expected] : cases) {
        SCOPED_TRACE(credits);
        const auto sections = decodedAsOpenAI<OpenAICodexUsage>(R"({"credits": )" + credits + "}").sections();
        if (!expected) {
            EXPECT_TRUE(sections.empty());
            continue;
        }
        ASSERT_EQ(sections.size(), 1u);
        ASSERT_EQ(sections[0].rows.size(), 1u);
        EXPECT_EQ(sections[0].rows[0].value, *expected);
    }
}

TEST(OpenAICodexUsage, SectionsFromTheServiceBody) {
    // Fixes the locale and time zone so the availability date prints the same on every machine.
    DateTexts::setOverrides({"en_US", "UTC"});
    const auto usage = decodedAsOpenAI<OpenAICodexUsage>(test::openAIFixture("wham_usage.json"));
    // The first section holds the credit balance, the available usage-limit resets and the resets
    // usable now. Model availability rows show Available or Unavailable, with an optional reason
    // or date in the third field.
    const std::vector<UsageSection> expected{
        {"Credits & resets",
         std::nullopt,
         {{"Credit balance", "12.5 credits", std::nullopt, std::nullopt},
          {"Usage limit resets", "2 available", std::nullopt, std::nullopt},
          {"Usable resets now", "1", std::nullopt, std::nullopt}}},
        // Sorted by model key; an entry without "available" has no row.
        {"Model availability",
         std::nullopt,
         {{"codex-mini", "Unavailable", "Available with credits", std::nullopt},
          {"gpt-5-codex", "Available", std::nullopt, std::nullopt},
          {"gpt-5-codex-high", "Unavailable", "Available Mar 15, 2025, 8:00\u202fAM", std::nullopt}}},
    };
    EXPECT_EQ(usage.sections(), expected);
}

}  // namespace
}  // namespace tallyglass
