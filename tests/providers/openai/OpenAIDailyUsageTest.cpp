/*
 * Tests how a ChatGPT daily usage body is decoded and turned into display sections, number texts
 * and product-surface names. The helper stat builds an expected row with both optional fields
 * empty. The helper body wraps a units string and a raw JSON days array into one body and decodes
 * it. The cases cover the full fixture, which units are accepted, rounding of values, the
 * key-to-name table, a newest day with no usage, and members the decoder requires.
 */
#include "providers/openai/OpenAIDailyUsage.h"

#include "OpenAIRecordDecoding.h"
#include "model/DecodingError.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using test::decodedAsOpenAI;

// The two trailing optionals stay empty, matching the plain label/value rows the sections produce,
// so whole rows can be compared with ==.
UsageStat stat(std::string label, std::string value) {
    return {std::move(label), std::move(value), std::nullopt, std::nullopt};
}

// units is spliced inside quotes, but days is inserted as raw JSON and must be valid array text;
// e.g. body("credits", "[]") decodes {"units": "credits", "data": []}.
OpenAIDailyUsage body(const std::string& units, const std::string& days) {
    return decodedAsOpenAI<OpenAIDailyUsage>(R"({"units": ")" + units + R"(", "data": )" + days + "}");
}

TEST(OpenAIDailyUsage, ThreeSectionsFromTenUnsortedDays) {
    // The expected daily rows run newest first and stop at seven dates, while the product and
    // model sections take only the newest date, 2025-03-14.
    const auto usage = decodedAsOpenAI<OpenAIDailyUsage>(test::openAIFixture("daily_usage.json"));
    const std::vector<UsageSection> expected{
        {"Daily usage \u00b7 last 7 days",
         "Approximate; may be delayed up to 6 hours.",
         {stat("2025-03-14", "10.5 credits"), stat("2025-03-13", "<0.1 credits"), stat("2025-03-12", "0.0 credits"),
          stat("2025-03-11", "7.5 credits"), stat("2025-03-10", "3.0 credits"), stat("2025-03-09", "2.0 credits"),
          stat("2025-03-08", "1.0 credits")}},
        // Zero left out; equal values ordered by raw key (cli before vscode).
        {"Usage by product",
         "2025-03-14",
         {stat("CLI", "4.5 credits"), stat("Extension", "4.5 credits"), stat("Desktop (Work)", "1.5 credits"),
          stat("GitHub code review", "<0.1 credits")}},
        // Same model merged; zero totals and older days' models left out.
        {"Usage by model", "2025-03-14", {stat("gpt-5-codex", "8.5 credits"), stat("gpt-5", "1.5 credits")}},
    };
    EXPECT_EQ(usage.sections(), expected);
}

TEST(OpenAIDailyUsage, OnlyPercentAndCreditsAreShown) {
    const std::string days = R"([{"date": "2025-03-14", "product_surface_usage_values": {"cli": 12.5}}])";
    // The units match is exact and case-sensitive: "Percent", "tokens" and "" give no sections at
    // all rather than a guessed unit.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"percent", "12.5%"},      {"credits", "12.5 credits"}, {"tokens", std::nullopt},
        {"Percent", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [units, expected] : cases) {
        const auto sections = body(units, days).sections();
        if (!expected) {
            EXPECT_TRUE(sections.empty()) << units;
            continue;
        }
        // One day with one surface and no "models" member gives the daily and product sections
        // only, and both rows format the same value.
        ASSERT_EQ(sections.size(), 2u) << units;
        EXPECT_EQ(sections[0].rows.at(0).value, *expected);
        EXPECT_EQ(sections[1].rows.at(0).value, *expected);
    }
}

// Values round to one decimal, so 12.34 gives 12.3 and 99.96 gives 100.0. A value above zero but
// under 0.1 shows as "<0.1", while exactly 0 shows as "0.0" and negatives keep their sign.
TEST(OpenAIDailyUsage, NumberTexts) {
    const auto percent = body("percent", "[]");
    const std::vector<std::pair<double, std::string>> cases{
        {0, "0.0%"}, {0.05, "<0.1%"}, {0.1, "0.1%"}, {12.34, "12.3%"}, {99.96, "100.0%"}, {-2, "-2.0%"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(percent.formatted(value), expected) << value;
    EXPECT_EQ(body("credits", "[]").formatted(0.07), "<0.1 credits");
}

TEST(OpenAIDailyUsage, SurfaceNames) {
    // Known keys map to fixed names. Any other key is split on underscores, and each word gets a
    // capital first letter with the rest lowercased, e.g. jetbrains_IDE_plugin gives Jetbrains Ide
    // Plugin.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"cli", "CLI"},
        {"vscode", "Extension"},
        {"web", "Cloud"},
        {"work_web", "Web"},
        {"desktop_app", "Desktop app"},
        {"work_desktop", "Desktop (Work)"},
        {"github_code_review", "GitHub code review"},
        {"agent_identity", "Access tokens"},
        {"unknown", "Uncategorized"},
        {"sdk", "SDK"},
        {"jetbrains_IDE_plugin", "Jetbrains Ide Plugin"},
        {"CLI", "Cli"},  // keys are case-sensitive
    };
    for (const auto& [key, expected] : cases) EXPECT_EQ(OpenAIDailyUsage::surfaceName(key), expected) << key;
}

// The product and model sections come from the newest day only. Here that day is all zeros, so
// both are dropped even though the older day had 5 credits, yet the daily section still lists it
// as 0.0 credits.
TEST(OpenAIDailyUsage, QuietNewestDayGivesOnlyTheDailyTotals) {
    const auto usage = body("credits", R"([
        {"date": "2025-03-13", "product_surface_usage_values": {"cli": 5}, "models": [{"model": "m", "credits": 5}]},
        {"date": "2025-03-14", "product_surface_usage_values": {"cli": 0}, "models": [{"model": "m", "credits": 0}]}])");
    const auto sections = usage.sections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].rows,
              (std::vector<UsageStat>{stat("2025-03-14", "0.0 credits"), stat("2025-03-13", "5.0 credits")}));
    EXPECT_TRUE(body("credits", "[]").sections().empty());
}

// The bodies in turn lack units, data, a day's product_surface_usage_values, a day's date, and a
// model's credits. Any one of these fails the whole decode.
TEST(OpenAIDailyUsage, MissingRequiredMembersFailTheBody) {
    for (const std::string json :
         {R"({"data": []})", R"({"units": "credits"})", R"({"units": "credits", "data": [{"date": "2025-03-14"}]})",
          R"({"units": "credits", "data": [{"product_surface_usage_values": {}}]})",
          R"({"units": "credits", "data": [{"date": "d", "product_surface_usage_values": {},
                                                                     "models": [{"model": "m"}]}]})"}) {
        EXPECT_THROW(decodedAsOpenAI<OpenAIDailyUsage>(json), DecodingError) << json;
    }
}

}  // namespace
}  // namespace tallyglass
