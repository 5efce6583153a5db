/*
 * Tests the Decoder layer: snake_case key conversion, optional versus required members, the kind
 * of each DecodingError and the coding path it reports, the rules for integer range and wholeness,
 * and parseJSON turning malformed or too-deep text into dataCorrupted. Each small struct gives a
 * static decode that reads its members through a Decoder, and decodeJSON uses it to build the
 * type. Usage holds Limit records inside an array, so its errors carry paths made of both keys and
 * indices. failureOf catches only DecodingError, so any other exception escapes the lambda and
 * fails the test.
 */
#include "model/Decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

using Kind = DecodingError::Kind;

struct OptionalName {
    std::optional<std::string> name;
    // optional gives nullopt for an absent key or a null value, but as the table below shows, a
    // present value of the wrong type still throws typeMismatch.
    static OptionalName decode(const Decoder& d) { return {d.optional<std::string>("name")}; }
};

struct RequiredName {
    std::string name;
    static RequiredName decode(const Decoder& d) { return {d.required<std::string>("name")}; }
};

struct Limit {
    std::string resetsAt;
    static Limit decode(const Decoder& d) { return {d.required<std::string>("resets_at")}; }
};

struct Usage {
    std::optional<std::vector<Limit>> limits;
    static Usage decode(const Decoder& d) { return {d.optional<std::vector<Limit>>("limits")}; }
};

struct Credits {
    std::optional<int> snake;
    std::optional<int> camel;
    static Credits decode(const Decoder& d) {
        // The two spellings of one key show which name a lookup matches with conversion on and
        // with it off.
        return {d.optional<int>("rate_limit_reset_credits"), d.optional<int>("rateLimitResetCredits")};
    }
};

// Runs decode and returns the error it throws, or nothing when it succeeds.
template <class F>
std::optional<DecodingError> failureOf(F decode) {
    try {
        decode();
    } catch (const DecodingError& error) {
        // Only DecodingError is caught here, and other exception types propagate for gtest to
        // report as failures.
        return error;
    }
    return std::nullopt;
}

// user_ID becoming userId shows that a later word is lower-cased after its first letter rather
// than kept as written, and value_2fa shows that a word starting with a digit has nothing to
// capitalise.
TEST(ConvertFromSnakeCase, FollowsThePlatformRule) {
    const struct {
        const char* key;
        const char* expected;
    } cases[] = {
        {"quota_reset_date_utc", "quotaResetDateUtc"},
        {"rate_limit_reset_credits", "rateLimitResetCredits"},
        {"HTTP_STATUS", "httpStatus"},  // first word lower-cased, later ones capitalised
        {"user_ID", "userId"},
        {"value_2fa", "value2fa"},
        {"a__b___c", "aBC"},               // runs of underscores are one separator
        {"alreadyCamel", "alreadyCamel"},  // one word is left exactly as it is
        {"URL", "URL"},
        {"_private_key", "_privateKey"},  // leading and trailing underscores are kept
        {"__both_sides__", "__bothSides__"},
        {"trailing_", "trailing_"},
        {"_", "_"},
        {"___", "___"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The input is streamed with each failure so a broken row can be identified.
        EXPECT_EQ(convertFromSnakeCase(c.key), c.expected) << c.key;
    }
}

TEST(Decoder, KeyConversionDecidesWhichFieldIsFilled) {
    const char* body = R"({"rate_limit_reset_credits": 3})";

    // With conversion on, the body's rate_limit_reset_credits is matched by the camel-case
    // request. The snake-case request then finds nothing and gives nullopt instead of an error.
    const Credits converted = decodeJSON<Credits>(body, {.convertFromSnakeCase = true});
    EXPECT_EQ(converted.camel, 3);
    EXPECT_EQ(converted.snake, std::nullopt);

    // With default options the keys in the body are matched exactly as written.
    const Credits asWritten = decodeJSON<Credits>(body);
    EXPECT_EQ(asWritten.snake, 3);
    EXPECT_EQ(asWritten.camel, std::nullopt);
}

// In summary, null and an absent key both read as nullopt for optional, but required tells them
// apart: valueNotFound for null and keyNotFound for a missing key. A top-level null or array fails
// even for optional, because the whole value must be an object.
TEST(Decoder, OptionalAndRequiredMembers) {
    const struct {
        const char* body;
        std::optional<std::string> optionalName;  // what OptionalName reads
        std::optional<Kind> optionalFailure;
        std::optional<Kind> requiredFailure;  // RequiredName; none means it reads "x"
    } cases[] = {
        {R"({"name": "x"})", "x", std::nullopt, std::nullopt},
        {R"({})", std::nullopt, std::nullopt, Kind::keyNotFound},
        {R"({"name": null})", std::nullopt, std::nullopt, Kind::valueNotFound},
        {R"({"name": 5})", std::nullopt, Kind::typeMismatch, Kind::typeMismatch},
        {R"({"name": ["x"]})", std::nullopt, Kind::typeMismatch, Kind::typeMismatch},
        {R"(["name"])", std::nullopt, Kind::typeMismatch, Kind::typeMismatch},  // not an object
        {R"(null)", std::nullopt, Kind::valueNotFound, Kind::valueNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The expectation sits inside the lambda, so the value is checked only when decoding
        // succeeds. When decoding throws, the check is skipped and the error kind is compared
        // instead.
        const auto optionalError = failureOf([&] { EXPECT_EQ(decodeJSON<OptionalName>(c.body).name, c.optionalName); });
        // A successful decode maps to nullopt, which matches the empty failure column of a case
        // expected to succeed.
        EXPECT_EQ(optionalError ? std::optional(optionalError->kind()) : std::nullopt, c.optionalFailure);

        const auto requiredError = failureOf([&] { EXPECT_EQ(decodeJSON<RequiredName>(c.body).name, "x"); });
        EXPECT_EQ(requiredError ? std::optional(requiredError->kind()) : std::nullopt, c.requiredFailure);
    }
}

// A path joins member keys with dots and writes array indices in brackets. A missing key is
// reported at the record that lacks it, as limits[1], not at the key itself. An object where an
// array was expected fails at limits.
TEST(Decoder, ErrorsNameTheCodingPath) {
    const struct {
        const char* body;
        Kind kind;
        const char* path;
    } cases[] = {
        {R"({"limits": [{"resets_at": 5}]})", Kind::typeMismatch, "limits[0].resets_at"},
        {R"({"limits": [{"resets_at": "a"}, {}]})", Kind::keyNotFound, "limits[1]"},
        {R"({"limits": {"resets_at": "a"}})", Kind::typeMismatch, "limits"},
    };
    for (const auto& c : cases) {
        const auto error = failureOf([&] { decodeJSON<Usage>(c.body); });
        ASSERT_TRUE(error.has_value()) << c.body;
        EXPECT_EQ(error->kind(), c.kind) << c.body;
        EXPECT_EQ(error->codingPathText(), c.path) << c.body;
        // what() also contains the path, so a logged message alone locates the fault.
        EXPECT_NE(std::string(error->what()).find(c.path), std::string::npos) << error->what();
    }

    // The happy path of the same records.
    const Usage usage = decodeJSON<Usage>(R"({"limits": [{"resets_at": "a"}], "extra": 1})");
    ASSERT_TRUE(usage.limits.has_value());
    EXPECT_EQ(usage.limits->at(0).resetsAt, "a");
}

TEST(Decoder, EmptyMemberKeyInAPathIsWrittenSafely) {
    using Nested = std::map<std::string, std::map<std::string, std::string>>;
    // Both levels are maps, so the inner empty string is decoded as a real key and becomes a path
    // element.
    const auto error = failureOf([] { decodeJSON<Nested>(R"({"a": {"": 5}})"); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->codingPath(), (std::vector<std::string>{"a", ""}));
    // The empty element leaves a trailing dot after a, and writing it does not fail.
    EXPECT_EQ(error->codingPathText(), "a.");
}

// A number must have no fraction and fit the target type: 3.0 is accepted as 3 and 1.5 is refused.
// 2147483648 fits int64 but not int, and 9223372036854775808 is one past INT64_MAX and fails both.
// Quoted numbers and booleans are never coerced.
TEST(Decoder, IntegersMustBeWholeAndInRange) {
    const struct {
        const char* body;
        std::optional<int64_t> asInt64;  // absent: fails
        std::optional<int> asInt;
    } cases[] = {
        {"42", 42, 42},
        {"-7", -7, -7},
        {"3.0", 3, 3},
        {"1.5", std::nullopt, std::nullopt},
        {"-0.25", std::nullopt, std::nullopt},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 2147483648LL, std::nullopt},
        {"-2147483649", -2147483649LL, std::nullopt},
        {"9223372036854775807", INT64_MAX, std::nullopt},
        {"-9223372036854775808", INT64_MIN, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"18446744073709551616", std::nullopt, std::nullopt},  // beyond uint64: read as a float
        {"9.3e18", std::nullopt, std::nullopt},
        {"1e300", std::nullopt, std::nullopt},
        {R"("5")", std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        std::optional<int64_t> wide;
        // wide is assigned only on success, so after a failure it stays nullopt and both checks
        // agree.
        const auto wideError = failureOf([&] { wide = decodeJSON<int64_t>(c.body); });
        EXPECT_EQ(wide, c.asInt64);
        EXPECT_EQ(wideError.has_value(), !c.asInt64.has_value());

        std::optional<int> narrow;
        const auto narrowError = failureOf([&] { narrow = decodeJSON<int>(c.body); });
        EXPECT_EQ(narrow, c.asInt);
        EXPECT_EQ(narrowError.has_value(), !c.asInt.has_value());
    }
}

TEST(Decoder, NullElementInAnArrayIsValueNotFound) {
    // The root is an array, so the path is the bare index [1] with no leading key.
    const auto error = failureOf([] { decodeJSON<std::vector<int>>("[1, null]"); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), Kind::valueNotFound);
    EXPECT_EQ(error->codingPathText(), "[1]");
    // With an optional element type, the same null becomes nullopt in place instead of failing.
    EXPECT_EQ(decodeJSON<std::vector<std::optional<int>>>("[1, null]"),
              (std::vector<std::optional<int>>{1, std::nullopt}));
}

TEST(ParseJSON, BadInputIsDataCorruptedNeverACrash) {
    // 100000 levels of nesting, far past maxJSONDepth, must be refused by the depth check like any
    // other bad input.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string justTooDeep;
    for (int i = 0; i <= maxJSONDepth; ++i) justTooDeep += R"({"a":)";
    // This gives maxJSONDepth + 1 nested objects, exactly one level over the limit, with every
    // brace closed so that depth is the only fault.
    justTooDeep += "1" + std::string(maxJSONDepth + 1, '}');

    const std::string inputs[] = {
        "",
        "   ",
        "{",
        R"({"a":})",
        R"({"a": 1} trailing)",
        "nul",
        "\xff\xfe{}",
        "{\"a\": \"\xc3\x28\"}",               // invalid UTF-8 inside a string
        "{\"a\": \"\xed\xa0\x80\"}",           // an encoded surrogate
        std::string("{\"a\": \"x\0y\"}", 12),  // raw control character in a string
        deep,
        justTooDeep,
        "1e999",
        R"({"used": -1e999})",
        "1" + std::string(400, '0'),
    };
    for (const std::string& input : inputs) {
        const auto error = failureOf([&] { decodeJSON<OptionalName>(input); });
        ASSERT_TRUE(error.has_value()) << input.substr(0, 40);
        EXPECT_EQ(error->kind(), Kind::dataCorrupted) << input.substr(0, 40);
        // Parse failures happen before any member is read, so their coding path is empty.
        EXPECT_TRUE(error->codingPath().empty());
    }
}

TEST(ParseJSON, NestingUpToTheLimitAndBracketsInStringsAreAccepted) {
    const std::string atLimit = std::string(maxJSONDepth, '[') + std::string(maxJSONDepth, ']');
    // Exactly maxJSONDepth levels still parse, so the limit is inclusive.
    EXPECT_NO_THROW(parseJSON(atLimit));

    // Brackets inside strings, escaped quotes included, do not count as nesting.
    const std::string text = R"({"name": "\")" + std::string(100000, '[') + R"("})";
    // Decoding removes the backslash escape, leaving a quote followed by the 100000 brackets.
    EXPECT_EQ(decodeJSON<OptionalName>(text).name, "\"" + std::string(100000, '['));
}

}  // namespace
}  // namespace tallyglass
