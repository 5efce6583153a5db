#include "providers/claude/ClaudeUsageDetails.h"

#include "model/DateTexts.h"
#include "net/DecodingStyle.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

template <class T>
T decode(const std::string& json) {
    return DecodingStyle{DecodingStyle::Keys::asWritten, DecodingStyle::Dates::flexibleISO8601}.makeDecoder().decode<T>(
        json);
}

template <class T>
std::optional<T> maybe(const char* json) {
    if (json == nullptr) return std::nullopt;
    return decode<T>(json);
}

// "Title (subtitle): label=value (detail) [fraction]; ..." per section, one per line:
// readable when a case fails.
std::string describe(const std::vector<UsageSection>& sections) {
    std::string text;
    for (const UsageSection& section : sections) {
        text += section.title;
        if (section.subtitle) text += " (" + *section.subtitle + ")";
        text += ":";
        for (const UsageStat& row : section.rows) {
            text += " " + row.label + "=" + row.value;
            if (row.detail) text += " (" + *row.detail + ")";
            if (row.fraction) text += " [" + std::to_string(*row.fraction).substr(0, 4) + "]";
            text += ";";
        }
        text += "\n";
    }
    return text;
}

class ClaudeUsageDetailsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DateTexts::setOverrides({"en_US", "UTC"}); }
    static void TearDownTestSuite() { DateTexts::setOverrides({}); }
};

TEST_F(ClaudeUsageDetailsTest, Sections) {
    struct Case {
        const char* name;
        const char* usage;
        const char* credits;
        const char* spend;
        const char* resets;
        std::string expected;
    };
    const char* plainUsage = R"({"limits": []})";
    const std::vector<Case> cases{
        {"nothing to show", plainUsage, nullptr, nullptr, nullptr, ""},
        {"switch from the usage body alone", R"({"spend": {"enabled": true}})", nullptr, nullptr, nullptr,
         "Usage credits: Usage credits=On;\n"},
        {"balance and auto-reload off", plainUsage,
         R"({"amount": 1234, "currency": "USD", "auto_reload_settings": null})", nullptr, nullptr,
         "Usage credits: Available balance=$12.34; Auto-reload=Off;\n"},
        {"other currency: no balance, auto-reload configured", plainUsage,
         R"({"amount": 1234, "currency": "EUR", "auto_reload_settings": {"threshold": 500}})", nullptr, nullptr,
         "Usage credits: Auto-reload=Configured;\n"},
        {"no auto-reload member, no row", plainUsage, R"({"currency": "USD"})", nullptr, nullptr, ""},
        // The spend-limit endpoint's switch wins over the usage body's.
        {"spend limit", R"({"spend": {"enabled": true}})", R"({"amount": 50, "currency": "USD"})",
         R"({"is_enabled": false, "used_credits": 500, "monthly_credit_limit": 2000, "currency": "USD"})", nullptr,
         "Usage credits: Available balance=$0.50; Usage credits=Off; Spent this month=$5.00; "
         "Monthly spend limit=$20.00;\n"},
        {"spend limit without its switch falls back to the usage body", R"({"spend": {"enabled": false}})", nullptr,
         R"({"used_credits": 123456789, "currency": "USD"})", nullptr,
         "Usage credits: Usage credits=Off; Spent this month=$1234567.89;\n"},
        {"spend limit without currency shows no amounts", plainUsage, nullptr,
         R"({"is_enabled": true, "used_credits": 500, "monthly_credit_limit": 2000})", nullptr,
         "Usage credits: Usage credits=On;\n"},
        {"cloud credits", R"({"iguana_necktie": {"remaining_dollars": 12.5, "limit_dollars": 50,
                                                 "used_dollars": 37.5, "resets_at": "2025-04-01T00:00:00Z"}})",
         nullptr, nullptr, nullptr,
         "Cloud session credits: Remaining=$12.50; Included=$50.00; Spent=$37.50; "
         "Expires=Apr 1, 2025, 12:00\u202fAM;\n"},
        {"cloud credits need the remaining amount",
         R"({"iguana_necktie": {"limit_dollars": 50, "used_dollars": 37.5}})", nullptr, nullptr, nullptr, ""},
        {"resets", plainUsage, nullptr, nullptr,
         R"({"cedar_ember": {"grants": [
               {"id": "a", "label": "Launch week reset", "resets_left": 2, "ends_at": "2025-03-31T23:59:59Z"},
               {"id": "b", "label": "Courtesy reset", "resets_left": 0, "usable_now": false}]},
             "five_hour": {"utilization": 3}})",
         "Usage limit resets: Launch week reset=2 left (Expires Mar 31, 2025); Courtesy reset=0 left;\n"},
        {"no grants, no section", plainUsage, nullptr, nullptr, R"({"cedar_ember": {"grants": []}})", ""},
        {"breakdown", R"({"limits": [], "seven_day_breakdown": {"rows": [
               {"key": "claude_code", "display_name": "Claude Code", "percent": 62},
               {"key": "chat", "display_name": "Chat", "percent": 130.4}]}})",
         nullptr, nullptr, nullptr,
         "This week by product (Share of this week's usage): Claude Code=62% [0.62]; Chat=130% [1.30];\n"},
        {"all four in order", R"({"spend": {"enabled": true}, "iguana_necktie": {"remaining_dollars": 1},
               "seven_day_breakdown": {"rows": [{"key": "k", "display_name": "Chat", "percent": 40}]}})",
         nullptr, nullptr, R"({"cedar_ember": {"grants": [{"id": "a", "label": "Reset", "resets_left": 1}]}})",
         "Usage credits: Usage credits=On;\nCloud session credits: Remaining=$1.00;\n"
         "Usage limit resets: Reset=1 left;\nThis week by product (Share of this week's usage): Chat=40% [0.40];\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sections =
            ClaudeUsageDetails::sections(decode<ClaudeUsageResponse>(c.usage), maybe<ClaudeCreditBalance>(c.credits),
                                         maybe<ClaudeSpendLimit>(c.spend), maybe<ClaudeResetResponse>(c.resets));
        EXPECT_EQ(describe(sections), c.expected);
    }
}

TEST_F(ClaudeUsageDetailsTest, AGrantWithoutARequiredMemberFailsTheResetsBody) {
    for (const char* grant : {R"({"label": "x", "resets_left": 1})", R"({"id": "a", "resets_left": 1})",
                              R"({"id": "a", "label": "x"})", R"({"id": "a", "label": "x", "resets_left": 1.5})"}) {
        SCOPED_TRACE(grant);
        EXPECT_THROW(decode<ClaudeResetResponse>(std::string(R"({"cedar_ember": {"grants": [)") + grant + "]}}"),
                     DecodingError);
    }
}

}  // namespace
}  // namespace tallyglass
