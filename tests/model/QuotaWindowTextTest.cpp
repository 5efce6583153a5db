/*
 * Tests how a QuotaWindow writes its figures. `format` writes one number in the unit's form,
 * `compact` shortens large counts with K and M, `quantityText` builds the used/limit line and
 * `overageText` the additional-usage line. The `window` helper fixes the label so that only unit,
 * used, limit and overage vary between cases. Numbers beyond any integer type, and non-finite
 * ones, must still produce text.
 */
#include "model/QuotaWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace tallyglass {
namespace {

// Both signs of infinity and of NaN are passed to check that sign and non-finite values survive
// formatting.
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan("");

// Used, limit and overage default to absent, so a case sets only what it tests.
QuotaWindow window(QuotaUnit unit, std::optional<double> used = {}, std::optional<double> limit = {},
                   std::optional<Overage> overage = {}) {
    QuotaWindow w;
    w.label = "Quota";
    w.unit = unit;
    w.used = used;
    w.limit = limit;
    w.overage = overage;
    return w;
}

// Requests and credits get at most one decimal, with a trailing zero dropped ("3", "2.5") and ties
// rounded to even. Dollars always get two decimals after "$". Percent is rounded to a whole
// number, so 99.6 gives "100%". Tokens go through `compact`, so 999.9 gives "999".
TEST(QuotaWindowFormat, WritesEachUnitInItsPrintfForm) {
    struct Case {
        QuotaUnit unit;
        double value;
        std::string expected;
    };
    const Case cases[] = {
        {QuotaUnit::requests, 3.0, "3"},
        {QuotaUnit::requests, 2.5, "2.5"},
        {QuotaUnit::requests, 0.05, "0.1"},  // the binary value lies just above 0.05
        {QuotaUnit::requests, 0.25, "0.2"},  // an exact tie goes to even, as in printf
        {QuotaUnit::requests, -2.0, "-2"},
        {QuotaUnit::requests, -0.0, "0"},
        {QuotaUnit::requests, 1e15, "1000000000000000"},
        {QuotaUnit::credits, 3.0, "3"},
        {QuotaUnit::credits, 2.5, "2.5"},
        {QuotaUnit::usd, 5.0, "$5.00"},
        {QuotaUnit::usd, 4.1, "$4.10"},
        {QuotaUnit::percent, 45.0, "45%"},
        {QuotaUnit::percent, 99.6, "100%"},
        {QuotaUnit::tokens, 1'200'000.0, "1.2M"},
        {QuotaUnit::tokens, 999.9, "999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.unit)) + " " + c.expected);
        EXPECT_EQ(window(c.unit).format(c.value), c.expected);
    }
}

// Below 1000 the value is cut toward zero, not rounded (999.9 and 0.4). From 1000 it is divided
// and given one decimal, so 999,999 still reads "1000.0K" because M starts at 1,000,000. Negative
// values are never shortened: −5000 stays "-5000".
TEST(QuotaWindowFormat, CompactShortensLargeCounts) {
    const std::pair<double, std::string> cases[] = {
        {999, "999"},        {999.9, "999"},   {1'000, "1.0K"},   {999'999, "1000.0K"}, {1'000'000, "1.0M"},
        {2'500'000, "2.5M"}, {-999.9, "-999"}, {-5'000, "-5000"}, {0.4, "0"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(QuotaWindow::compact(value), expected);
    }
}

// Numbers no integer type can hold must still produce text (a cast would be undefined).
TEST(QuotaWindowFormat, OutOfRangeAndNonFiniteValuesStillGiveText) {
    const QuotaWindow requests = window(QuotaUnit::requests);
    // 2^63 is one past the largest signed 64-bit value, so this and 1e20 show that every digit is
    // written without an integer conversion.
    EXPECT_EQ(requests.format(9223372036854775808.0), "9223372036854775808");  // 2^63
    EXPECT_EQ(requests.format(-9223372036854775808.0), "-9223372036854775808");
    EXPECT_EQ(requests.format(1e20), "100000000000000000000");
    EXPECT_EQ(requests.format(inf), "inf");
    EXPECT_EQ(requests.format(-inf), "-inf");
    EXPECT_EQ(requests.format(nan), "nan");
    EXPECT_EQ(requests.format(-nan), "nan");
    EXPECT_EQ(window(QuotaUnit::usd).format(inf), "$inf");
    EXPECT_EQ(window(QuotaUnit::percent).format(nan), "nan%");

    EXPECT_EQ(QuotaWindow::compact(inf), "inf");
    EXPECT_EQ(QuotaWindow::compact(-inf), "-inf");
    EXPECT_EQ(QuotaWindow::compact(nan), "nan");
    EXPECT_EQ(QuotaWindow::compact(-1e20), "-100000000000000000000");
    // The largest double has 309 integer digits. All of them are kept and then divided into M with
    // ".0", so only the head and the tail are checked.
    const std::string huge = QuotaWindow::compact(std::numeric_limits<double>::max());
    EXPECT_EQ(huge.substr(0, 5), "17976");
    EXPECT_EQ(huge.substr(huge.size() - 3), ".0M");
    // The minus sign comes after the dollar sign, and the size adds "$", "-", 309 digits and
    // ".00".
    EXPECT_EQ(window(QuotaUnit::usd).format(-std::numeric_limits<double>::max()).size(),
              1 + 1 + 309 + 3);  // "$-" then 309 digits then ".00"
}

// With both figures the line reads "used / limit unit used", but a percent limit of exactly 100 is
// dropped as redundant. With only a limit the line says "included", and with neither it is absent.
// Requests, tokens and credits add a unit word, while dollars and percent carry their own sign.
TEST(QuotaWindowText, QuantityLine) {
    struct Case {
        QuotaUnit unit;
        std::optional<double> used, limit;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {QuotaUnit::percent, 45, 100, "45% used"},
        {QuotaUnit::percent, 45, 80, "45% / 80% used"},
        {QuotaUnit::percent, 45, {}, "45% used"},
        {QuotaUnit::percent, {}, 100, "100% included"},
        {QuotaUnit::requests, {}, {}, std::nullopt},
        {QuotaUnit::requests, {}, 500, "500 requests included"},
        {QuotaUnit::usd, {}, 20, "$20.00 included"},
        {QuotaUnit::tokens, 1'200'000, {}, "1.2M tokens used"},
        {QuotaUnit::credits, 2.5, {}, "2.5 credits used"},
        {QuotaUnit::requests, 120, 300, "120 / 300 requests used"},
        {QuotaUnit::usd, 4.1, 20, "$4.10 / $20.00 used"},
        // A share out of 0–100 % is shown within it; the window keeps the raw figure.
        {QuotaUnit::percent, -4, 100, "0% used"},
        {QuotaUnit::percent, 130, 100, "100% used"},
        {QuotaUnit::percent, nan, 100, "nan% used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.value_or("(none)"));
        // Only used and limit are set, so overage text cannot affect the quantity line.
        EXPECT_EQ(window(c.unit, c.used, c.limit).quantityText(), c.expected);
    }
}

// An absent overage gives no line. A count of zero or below reports only whether extra usage is
// permitted, so −3 with permission reads "enabled". A positive count is shown even when not
// permitted, with "/ entitlement" when one exists, and token counts are compacted, so 1500 gives
// "1.5K".
TEST(QuotaWindowText, AdditionalUsageLine) {
    struct Case {
        QuotaUnit unit;
        std::optional<Overage> overage;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {QuotaUnit::requests, std::nullopt, std::nullopt},
        {QuotaUnit::requests, Overage{.count = 0, .permitted = false, .entitlement = {}}, "Additional usage off"},
        {QuotaUnit::requests, Overage{.count = 0, .permitted = true, .entitlement = {}}, "Additional usage enabled"},
        {QuotaUnit::requests, Overage{.count = -3, .permitted = true, .entitlement = 50}, "Additional usage enabled"},
        {QuotaUnit::requests, Overage{.count = 12, .permitted = true, .entitlement = 50},
         "Additional usage: 12 / 50 requests"},
        {QuotaUnit::usd, Overage{.count = 3.2, .permitted = false, .entitlement = {}}, "Additional usage: $3.20"},
        {QuotaUnit::tokens, Overage{.count = 1500, .permitted = true, .entitlement = {}},
         "Additional usage: 1.5K tokens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.value_or("(none)"));
        EXPECT_EQ(window(c.unit, {}, {}, c.overage).overageText(), c.expected);
    }
}

}  // namespace
}  // namespace tallyglass
