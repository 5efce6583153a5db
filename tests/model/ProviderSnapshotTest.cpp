/*
 * Checks ProviderSnapshot's JSON form: exact field names in both directions, round trips, null
 * read as absent, missing or mistyped required members, unknown raw values, text that is not
 * UTF-8, arrays of snapshots, and the choice of most constrained window. fullSnapshotJSON and
 * fullSnapshot hold the same value, once as text and once in code, so one test checks reading and
 * writing against each other. decodeWith changes one member of the known-good document through a
 * JSON pointer, which makes every table case differ from a valid snapshot in exactly one place.
 * fromJSONText gives nullopt on failure, while decodeJSON throws a DecodingError that carries a
 * path.
 */
#include "model/ProviderSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

using nlohmann::json;

// Every optional present, at every level, with fractional dates.
constexpr const char* fullSnapshotJSON = R"({
  "provider": "copilot",
  "plan": "Pro+",
  "accountLabel": "octocat",
  "cycleStart": 770000000.25,
  "cycleEnd": 772592000.5,
  "windows": [{
    "label": "Premium requests",
    "kind": "cycle",
    "usedFraction": 0.4,
    "unit": "requests",
    "used": 120,
    "limit": 300,
    "resetsAt": 772592000.125,
    "detail": "Resets monthly",
    "isUnlimited": false,
    "overage": {"count": 12, "permitted": true, "entitlement": 50},
    "severity": "warning",
    "isActive": true
  }],
  "fetchedAt": 771234567.875,
  "capabilities": [{"label": "Chat", "symbol": "bubble.left", "isEnabled": false}],
  "notes": ["Business seat"],
  "usageDetails": [{
    "title": "Models",
    "subtitle": "This cycle",
    "rows": [{"label": "GPT-4o", "value": "80", "detail": "of 120", "fraction": 0.6667}]
  }]
})";

ProviderSnapshot fullSnapshot() {
    // Each field here must match the member of the same name in fullSnapshotJSON, or the first
    // test fails in both directions.
    return {
        .provider = ProviderID::copilot,
        .plan = "Pro+",
        .accountLabel = "octocat",
        .cycleStart = Date{770000000.25},
        .cycleEnd = Date{772592000.5},
        .windows = {{
            .label = "Premium requests",
            .kind = WindowKind::cycle,
            .usedFraction = 0.4,
            .unit = QuotaUnit::requests,
            .used = 120,
            .limit = 300,
            .resetsAt = Date{772592000.125},
            .detail = "Resets monthly",
            .isUnlimited = false,
            .overage = Overage{.count = 12, .permitted = true, .entitlement = 50},
            .severity = QuotaSeverity::warning,
            .isActive = true,
        }},
        .fetchedAt = Date{771234567.875},
        .capabilities = {{.label = "Chat", .symbol = "bubble.left", .isEnabled = false}},
        .notes = {"Business seat"},
        .usageDetails = std::vector<UsageSection>{{
            .title = "Models",
            .subtitle = "This cycle",
            .rows = {{.label = "GPT-4o", .value = "80", .detail = "of 120", .fraction = 0.6667}},
        }},
    };
}

// Only the required members are set, so every optional stays absent and both flags keep their
// default of false, as the minimal JSON below shows.
QuotaWindow bareWindow(std::string label, WindowKind kind, QuotaUnit unit) {
    QuotaWindow window;
    window.label = std::move(label);
    window.kind = kind;
    window.unit = unit;
    return window;
}

ProviderSnapshot minimalSnapshot() {
    ProviderSnapshot snapshot;
    snapshot.provider = ProviderID::openai;
    snapshot.windows = {bareWindow("Weekly", WindowKind::subcycle, QuotaUnit::percent)};
    // A negative, fractional date checks that times before the epoch survive the round trip as
    // plain numbers.
    snapshot.fetchedAt = Date{-12.5};
    return snapshot;
}

std::optional<ProviderSnapshot> decodeWith(const std::string& pointer, const json& value) {
    json document = json::parse(fullSnapshotJSON);
    // operator[] with a pointer replaces the member at that place, so the result differs from the
    // valid document only there.
    document[json::json_pointer(pointer)] = value;
    return ProviderSnapshot::fromJSONText(document.dump());
}

TEST(ProviderSnapshotJSON, ReadsAndWritesTheFieldNamesAsWritten) {
    const auto decoded = ProviderSnapshot::fromJSONText(fullSnapshotJSON);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, fullSnapshot());
    // Parsed JSON values are compared rather than text, so member order and whitespace make no
    // difference.
    EXPECT_EQ(fullSnapshot().toJSON(), json::parse(fullSnapshotJSON));
}

TEST(ProviderSnapshotJSON, RoundTripsFullAndMinimalSnapshots) {
    for (const ProviderSnapshot& snapshot : {fullSnapshot(), minimalSnapshot()}) {
        EXPECT_EQ(ProviderSnapshot::fromJSONText(snapshot.toJSONText()), snapshot);
    }
    // Absent optionals are left out rather than written as null.
    EXPECT_EQ(minimalSnapshot().toJSON(), json::parse(R"({
        "provider": "openai", "fetchedAt": -12.5, "capabilities": [], "notes": [],
        "windows": [{"label": "Weekly", "kind": "subcycle", "unit": "percent",
                     "isUnlimited": false, "isActive": false}]})"));
}

TEST(ProviderSnapshotJSON, NullOptionalsReadAsAbsent) {
    json document = json::parse(fullSnapshotJSON);
    for (const char* pointer : {"/plan", "/accountLabel", "/cycleStart", "/cycleEnd", "/usageDetails",
                                "/windows/0/usedFraction", "/windows/0/used", "/windows/0/limit", "/windows/0/resetsAt",
                                "/windows/0/detail", "/windows/0/overage", "/windows/0/severity"}) {
        // Every optional member at the top level and in the window is set to null at once.
        document[json::json_pointer(pointer)] = nullptr;
    }
    ProviderSnapshot expected = fullSnapshot();
    expected.plan.reset();
    expected.accountLabel.reset();
    expected.cycleStart.reset();
    expected.cycleEnd.reset();
    expected.usageDetails.reset();
    // With all of the window's optionals null, it equals a bare window. Only isActive has to be
    // set back to true, because it is required and stays true in the document.
    expected.windows[0] = bareWindow("Premium requests", WindowKind::cycle, QuotaUnit::requests);
    expected.windows[0].isActive = true;
    EXPECT_EQ(ProviderSnapshot::fromJSONText(document.dump()), expected);

    // Inside nested records too.
    json nested = json::parse(fullSnapshotJSON);
    nested["windows"][0]["overage"]["entitlement"] = nullptr;
    nested["usageDetails"][0]["subtitle"] = nullptr;
    nested["usageDetails"][0]["rows"][0]["detail"] = nullptr;
    // Erasing the member instead of nulling it shows that absent and null read the same way.
    nested["usageDetails"][0]["rows"][0].erase("fraction");
    const auto decoded = ProviderSnapshot::fromJSONText(nested.dump());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->windows[0].overage->entitlement, std::nullopt);
    EXPECT_EQ((*decoded->usageDetails)[0].subtitle, std::nullopt);
    EXPECT_EQ((*decoded->usageDetails)[0].rows[0].detail, std::nullopt);
    EXPECT_EQ((*decoded->usageDetails)[0].rows[0].fraction, std::nullopt);
}

TEST(ProviderSnapshotJSON, AMissingOrNullRequiredFieldFailsTheWholeSnapshot) {
    for (const char* pointer :
         {"/provider", "/windows", "/fetchedAt", "/capabilities", "/notes", "/windows/0/label", "/windows/0/kind",
          "/windows/0/unit", "/windows/0/isUnlimited", "/windows/0/isActive", "/windows/0/overage/count",
          "/windows/0/overage/permitted", "/capabilities/0/label", "/capabilities/0/symbol",
          "/capabilities/0/isEnabled", "/usageDetails/0/title", "/usageDetails/0/rows", "/usageDetails/0/rows/0/label",
          "/usageDetails/0/rows/0/value"}) {
        SCOPED_TRACE(pointer);
        const json::json_pointer path(pointer);
        json document = json::parse(fullSnapshotJSON);
        // Removes the last pointer step from its parent, so for /windows the whole array goes, and
        // for /capabilities/0/label only that member of the first capability goes.
        document[path.parent_pointer()].erase(path.back());
        EXPECT_EQ(ProviderSnapshot::fromJSONText(document.dump()), std::nullopt);
        // Null in a required member fails just as its absence does.
        EXPECT_EQ(decodeWith(pointer, nullptr), std::nullopt);
    }
}

TEST(ProviderSnapshotJSON, UnknownRawValuesAndWrongTypesFail) {
    const std::pair<const char*, json> cases[] = {
        {"/provider", "gemini"},
        {"/windows/0/kind", "daily"},
        {"/windows/0/unit", "eur"},
        {"/windows/0/severity", "WARNING"},  // raw values are exact; vendor words are mapped elsewhere
        {"/provider", 1},
        {"/fetchedAt", "2024-06-01T00:00:00Z"},
        {"/notes", "Business seat"},
        {"/windows/0/used", "120"},
        {"/windows/0/isActive", 1},
        {"/windows/0", json::array()},
    };
    // Each case changes one member: a raw value the enumerations do not know, a date as ISO text
    // instead of seconds, a string in place of a list, a quoted number, 1 in place of a bool, and
    // an array in place of a window record.
    for (const auto& [pointer, value] : cases) {
        SCOPED_TRACE(std::string(pointer) + " = " + value.dump());
        EXPECT_EQ(decodeWith(pointer, value), std::nullopt);
    }

    json document = json::parse(fullSnapshotJSON);
    document["windows"][0]["kind"] = "daily";
    try {
        decodeJSON<ProviderSnapshot>(document.dump());
        FAIL() << "decoded an unknown window kind";
    } catch (const DecodingError& error) {
        // The string type is right but the raw value is unknown, so the error is dataCorrupted
        // rather than typeMismatch, and its path points at the member.
        EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(error.codingPathText(), "windows[0].kind");
    }
}

TEST(ProviderSnapshotJSON, UnreadableTextGivesNoSnapshot) {
    // [] and null parse as JSON but are not objects, and the last object lacks every other
    // required member.
    for (const char* text : {"", "{", "[]", "null", "\"claude\"", "{\"provider\": \"claude\"}"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ProviderSnapshot::fromJSONText(text), std::nullopt);
    }
}

TEST(ProviderSnapshotJSON, TextThatIsNotUTF8IsWrittenWithReplacementCharacters) {
    ProviderSnapshot snapshot = minimalSnapshot();
    // An invalid byte in a string is written as U+FFFD, so the text still parses when read back.
    snapshot.plan = "Pro\xff";
    const auto decoded = ProviderSnapshot::fromJSONText(snapshot.toJSONText());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->plan, "Pro\uFFFD");
}

TEST(ProviderSnapshotJSON, ArrayOfSnapshots) {
    const std::vector<ProviderSnapshot> snapshots{fullSnapshot(), minimalSnapshot()};
    EXPECT_EQ(ProviderSnapshot::arrayFromJSONText(ProviderSnapshot::arrayToJSONText(snapshots)), snapshots);
    // An empty array reads as an empty vector, not as nullopt.
    EXPECT_EQ(ProviderSnapshot::arrayFromJSONText("[]"), std::vector<ProviderSnapshot>{});

    json oneBad = json::array({json::parse(fullSnapshotJSON), json::parse(fullSnapshotJSON)});
    // One bad element fails the whole array. A single object is not an array, and an unclosed
    // bracket does not parse.
    oneBad[1].erase("notes");
    for (const std::string& text : {oneBad.dump(), std::string(fullSnapshotJSON), std::string("[")}) {
        EXPECT_EQ(ProviderSnapshot::arrayFromJSONText(text), std::nullopt);
    }
}

// Windows that are unlimited, have no usedFraction, or have NaN as usedFraction are passed over,
// and of the rest the largest fraction wins. Equal fractions keep the first, so 0.7 and 0.7 give
// index 1. A fraction of 0.0 still counts, and with no eligible window the result is null.
TEST(ProviderSnapshot, MostConstrainedWindow) {
    struct Spec {
        std::optional<double> usedFraction;
        bool isUnlimited = false;
    };
    struct Case {
        std::vector<Spec> windows;
        int expected;  // index into windows, -1 for none
    };
    const Case cases[] = {
        {{}, -1},
        {{{0.4}, {0.7}, {0.7}}, 1},
        {{{1.0, true}, {std::nullopt}, {0.3}}, 2},
        {{{1.0, true}, {std::nullopt}}, -1},
        {{{std::nan("")}, {0.2}}, 1},
        {{{0.0}}, 0},
    };
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        ProviderSnapshot snapshot = minimalSnapshot();
        snapshot.windows.clear();
        for (const Spec& spec : cases[c].windows) {
            QuotaWindow window =
                bareWindow("W" + std::to_string(snapshot.windows.size()), WindowKind::cycle, QuotaUnit::requests);
            window.usedFraction = spec.usedFraction;
            window.isUnlimited = spec.isUnlimited;
            snapshot.windows.push_back(window);
        }
        const QuotaWindow* found = snapshot.mostConstrainedWindow();
        if (cases[c].expected < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            // The address is compared, so the result must point into the snapshot's own windows
            // vector, not at a copy.
            EXPECT_EQ(found, &snapshot.windows[static_cast<std::size_t>(cases[c].expected)]);
        }
    }
}

}  // namespace
}  // namespace tallyglass
