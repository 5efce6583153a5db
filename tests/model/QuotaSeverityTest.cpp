/*
 * Checks that quotaSeverity maps a service's status word onto normal, warning or critical,
 * ignoring case even for non-ASCII letters that lower-case to ASCII ones. It gives nothing for an
 * empty, padded, unknown, invalid-UTF-8 or absent word.
 */
#include "model/QuotaSeverity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tallyglass {
namespace {

TEST(QuotaSeverity, MapsServiceWordsCaseInsensitively) {
    const std::pair<std::optional<std::string>, std::optional<QuotaSeverity>> cases[] = {
        {"normal", QuotaSeverity::normal},
        {"OK", QuotaSeverity::normal},
        {"none", QuotaSeverity::normal},
        {"O\u212A", QuotaSeverity::normal},  // Kelvin sign lower-cases to "k"
        {"Warning", QuotaSeverity::warning},
        {"WARN", QuotaSeverity::warning},
        {"approaching_limit", QuotaSeverity::warning},
        {"CRITICAL", QuotaSeverity::critical},
        {"exceeded", QuotaSeverity::critical},
        {"Reached_Limit", QuotaSeverity::critical},
        {"severe", QuotaSeverity::critical},
        {"", std::nullopt},
        {" warn", std::nullopt},
        {"high", std::nullopt},
        {"\xff\xfe", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [word, expected] : cases) {
        SCOPED_TRACE(word.value_or("(absent)"));
        // The view points into the case's own string, which outlives the call, and an absent word
        // stays absent rather than becoming an empty view.
        const std::optional<std::string_view> vendor = word ? std::optional<std::string_view>(*word) : std::nullopt;
        EXPECT_EQ(quotaSeverity(vendor), expected);
    }
}

}  // namespace
}  // namespace tallyglass
