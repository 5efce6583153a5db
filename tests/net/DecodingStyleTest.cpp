/*
 * Pins down how DecodingStyle reads dates and keys. parseISO is first checked on its own, for the
 * texts it accepts and those it rejects. Then each date strategy runs through a decoder from
 * makeDecoder on a one-member body, checking either the seconds read or the DecodingError's kind,
 * path and message. Key conversion is checked by reading a snake-case member into a camelCase
 * field. LenientDate is checked apart from these: it ignores the style's date strategy and turns
 * unreadable content into an empty value instead of throwing.
 */
#include "net/DecodingStyle.h"
#include "net/LenientDate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tallyglass {
namespace {

using Kind = DecodingError::Kind;
using Dates = DecodingStyle::Dates;
using Keys = DecodingStyle::Keys;

// Both are whole seconds since 1970, and they differ by 34013 s, which is 9 h 26 min 53 s, so
// offsets and fractions can be added to them.
constexpr double march14 = 1741910400;        // 2025-03-14T00:00:00Z
constexpr double march14At0926 = 1741944413;  // 2025-03-14T09:26:53Z

// Reads "at" as a Date, so the style's date strategy applies to it.
struct Stamped {
    std::optional<Date> at;
    static Stamped decode(const Decoder& d) { return {d.optional<Date>("at")}; }
};

// Reads expires_at as a LenientDate beside an ordinary string member, to show that a bad date does
// not stop the rest of the body from decoding.
struct Entitlement {
    std::optional<LenientDate> expiresAt;
    std::optional<std::string> plan;
    static Entitlement decode(const Decoder& d) {
        return {d.optional<LenientDate>("expires_at"), d.optional<std::string>("plan")};
    }
};

// The camelCase field name matches the key quota_reset_date_utc only after snake-case conversion.
struct QuotaSnapshot {
    std::optional<Date> quotaResetDateUtc;
    static QuotaSnapshot decode(const Decoder& d) { return {d.optional<Date>("quotaResetDateUtc")}; }
};

// parseISO takes fractional seconds with a zone, whole seconds with a zone, or a bare date read as
// midnight UTC. A zone behind UTC adds to the instant: "-01:30" adds 5400 s, so with ".5" the row
// expects march14At0926 + 5400.5, while "+02:00" subtracts 7200.
TEST(ParseISO, AcceptsTheThreeForms) {
    const struct {
        const char* text;
        double since1970;
    } cases[] = {
        {"2025-03-14T09:26:53.589Z", march14At0926 + 0.589},
        {"2025-03-14T09:26:53.5-01:30", march14At0926 + 5400.5},
        {"2025-03-14T09:26:53Z", march14At0926},
        {"2025-03-14T09:26:53+02:00", march14At0926 - 7200},
        {"2025-03-14", march14},
        {"2024-02-29", 1709164800},
    };
    for (const auto& c : cases) {
        const auto date = DecodingStyle::parseISO(c.text);
        ASSERT_TRUE(date.has_value()) << c.text;
        EXPECT_NEAR(date->timeIntervalSince1970(), c.since1970, 1e-5) << c.text;
    }
}

// The rejected texts show that parseISO trims nothing, folds no case, needs a zone after a time,
// needs a colon in the offset, needs zero-padded fields, and refuses an hour of 24 or a day the
// month lacks.
TEST(ParseISO, RejectsOtherTexts) {
    for (const char* text : {
             "2025-03-14 09:26:53",  // space instead of T
             "2025-03-14 09:26:53Z",
             "14/03/2025",  // day first with slashes
             "",
             "soon",
             " 2025-03-14",  // no trimming
             "2025-03-14\n",
             "2025-03-14t09:26:53z",  // no case folding
             "2025-03-14T09:26:53",   // no zone
             "2025-03-14T09:26:53.Z",
             "2025-03-14T09:26:53+0200",
             "2025-03-14T24:00:00Z",
             "2025-02-30",
             "2025-3-14",
             "20250314",
         }) {
        // A rejected text yields nullopt rather than an exception.
        EXPECT_EQ(DecodingStyle::parseISO(text), std::nullopt) << text;
    }
}

// flexibleISO8601 accepts every form parseISO does. iso8601 takes zone offsets but neither
// fractions nor bare dates. With none, a number is read as seconds from the reference date, so 0
// gives Date::referenceDateOffsetFrom1970 and -0.5 gives half a second earlier.
TEST(DecodingStyle, DateStrategies) {
    const struct {
        Dates dates;
        const char* body;
        std::optional<double> since1970;  // the date read, when decoding succeeds
        std::optional<Kind> failure = std::nullopt;
        // Left empty when the exact message does not matter for that row.
        const char* description = "";  // checked when not empty
    } cases[] = {
        {Dates::flexibleISO8601, R"({"at": "2025-03-14T09:26:53.589Z"})", march14At0926 + 0.589},
        {Dates::flexibleISO8601, R"({"at": "2025-03-14T09:26:53Z"})", march14At0926},
        {Dates::flexibleISO8601, R"({"at": "2025-03-14"})", march14},
        {Dates::flexibleISO8601, R"({"at": "2025-03-14 09:26:53"})", std::nullopt, Kind::dataCorrupted,
         "Unrecognized date: 2025-03-14 09:26:53"},
        {Dates::flexibleISO8601, R"({"at": "14/03/2025"})", std::nullopt, Kind::dataCorrupted,
         "Unrecognized date: 14/03/2025"},
        {Dates::flexibleISO8601, R"({"at": ""})", std::nullopt, Kind::dataCorrupted, "Unrecognized date: "},
        {Dates::flexibleISO8601, R"({"at": " soon "})", std::nullopt, Kind::dataCorrupted, "Unrecognized date:  soon "},
        {Dates::flexibleISO8601, R"({"at": 86400})", std::nullopt, Kind::typeMismatch},
        {Dates::flexibleISO8601, R"({"at": true})", std::nullopt, Kind::typeMismatch},
        {Dates::iso8601, R"({"at": "2025-03-14T09:26:53+02:00"})", march14At0926 - 7200},
        {Dates::iso8601, R"({"at": "2025-03-14T09:26:53.589Z"})", std::nullopt, Kind::dataCorrupted},
        {Dates::iso8601, R"({"at": "2025-03-14"})", std::nullopt, Kind::dataCorrupted},
        {Dates::iso8601, R"({"at": 86400})", std::nullopt, Kind::typeMismatch},
        // The default: seconds since 2001-01-01T00:00:00Z.
        {Dates::none, R"({"at": 0})", Date::referenceDateOffsetFrom1970},
        {Dates::none, R"({"at": -0.5})", Date::referenceDateOffsetFrom1970 - 0.5},
        {Dates::none, R"({"at": "2025-03-14"})", std::nullopt, Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Keys are kept as written so that "at" maps straight onto the field.
        const JSONDecoder decoder = DecodingStyle{Keys::asWritten, c.dates}.makeDecoder();
        try {
            const Stamped stamped = decoder.decode<Stamped>(c.body);
            // Reaching here on a row that expects a failure fails the test.
            ASSERT_TRUE(c.since1970.has_value()) << "decoded but should have failed";
            ASSERT_TRUE(stamped.at.has_value());
            EXPECT_NEAR(stamped.at->timeIntervalSince1970(), *c.since1970, 1e-5);
        } catch (const DecodingError& error) {
            ASSERT_TRUE(c.failure.has_value()) << error.what();
            EXPECT_EQ(error.kind(), *c.failure);
            // Every failure names the member it came from.
            EXPECT_EQ(error.codingPathText(), "at");
            if (*c.description != '\0') {
                // The message is the prefix followed by the text exactly as sent, including its
                // spaces.
                EXPECT_EQ(error.debugDescription(), c.description);
            }
        }
    }
}

// Because the field is optional, null and a missing key both give nullopt before any strategy is
// consulted, and no error is raised.
TEST(DecodingStyle, MissingOrNullDateIsAbsentUnderEveryStrategy) {
    for (const Dates dates : {Dates::iso8601, Dates::flexibleISO8601, Dates::none}) {
        const JSONDecoder decoder = DecodingStyle{Keys::asWritten, dates}.makeDecoder();
        EXPECT_EQ(decoder.decode<Stamped>(R"({"at": null})").at, std::nullopt);
        EXPECT_EQ(decoder.decode<Stamped>(R"({})").at, std::nullopt);
    }
}

TEST(DecodingStyle, SnakeCaseKeysWithFlexibleDates) {
    const char* body = R"({"quota_reset_date_utc": "2025-03-14"})";

    const auto converted =
        DecodingStyle{Keys::convertFromSnakeCase, Dates::flexibleISO8601}.makeDecoder().decode<QuotaSnapshot>(body);
    ASSERT_TRUE(converted.quotaResetDateUtc.has_value());
    EXPECT_EQ(converted.quotaResetDateUtc->timeIntervalSince1970(), march14);

    const auto asWritten =
        DecodingStyle{Keys::asWritten, Dates::flexibleISO8601}.makeDecoder().decode<QuotaSnapshot>(body);
    // Without key conversion the snake-case key matches nothing, and the absent optional is
    // nullopt rather than an error.
    EXPECT_EQ(asWritten.quotaResetDateUtc, std::nullopt);
}

// Numbers count seconds from 1970, not from the reference date that none uses. Strings go through
// ISO parsing. A numeric string, a bool, an object or an array gives an empty value.
TEST(LenientDate, ReadsNumbersAsSecondsAndTextsAsISOAndNeverFails) {
    const struct {
        const char* expiresAt;  // JSON text of the member
        std::optional<double> since1970;
    } cases[] = {
        {"86400", 86400},        // 1970-01-02T00:00:00Z
        {"86400000", 86400000},  // milliseconds are read as seconds: 1972-09-27
        {"-1.5", -1.5},
        {"1.5e308", 1.5e308},
        {R"("2025-03-14T09:26:53Z")", march14At0926},
        {R"("2025-03-14")", march14},
        {R"("soon")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("86400")", std::nullopt},  // a number in a string is not a date text
        {"true", std::nullopt},
        {"{}", std::nullopt},
        {"[1]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expiresAt);
        const std::string body = std::string(R"({"plan": "plus", "expires_at": )") + c.expiresAt + "}";
        // The style's date strategy does not apply to LenientDate.
        for (const Dates dates : {Dates::flexibleISO8601, Dates::iso8601, Dates::none}) {
            const auto entitlement = DecodingStyle{Keys::asWritten, dates}.makeDecoder().decode<Entitlement>(body);
            EXPECT_EQ(entitlement.plan, "plus");
            // When the member is present, the outer optional is always filled and any failure
            // shows only in the inner value.
            ASSERT_TRUE(entitlement.expiresAt.has_value());
            const auto& value = entitlement.expiresAt->value;
            EXPECT_EQ(value.has_value(), c.since1970.has_value());
            if (value && c.since1970) {
                EXPECT_DOUBLE_EQ(value->timeIntervalSince1970(), *c.since1970);
            }
        }
    }
}

TEST(LenientDate, MissingOrNullStaysAbsent) {
    const JSONDecoder decoder = DecodingStyle{}.makeDecoder();
    EXPECT_EQ(decoder.decode<Entitlement>(R"({"expires_at": null})").expiresAt, std::nullopt);
    EXPECT_EQ(decoder.decode<Entitlement>(R"({})").expiresAt, std::nullopt);
    // A default LenientDate holds an empty inner value. Absent and null members, by contrast,
    // leave the outer optional empty.
    EXPECT_EQ(LenientDate{}, LenientDate{std::nullopt});
}

}  // namespace
}  // namespace tallyglass
