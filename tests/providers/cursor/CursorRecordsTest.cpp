// The Cursor records and the snapshot assembly as pure rules: decoding, windows, tables,
// notes, plan names and calendar months, without HTTP.

#include "model/DecodingError.h"
#include "net/DecodingStyle.h"
#include "providers/cursor/CursorCalendar.h"
#include "providers/cursor/CursorProvider.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

template <class T>
T decoded(const std::string& json) {
    DecodingStyle style;
    style.keys = DecodingStyle::Keys::asWritten;
    style.dates = DecodingStyle::Dates::flexibleISO8601;
    return style.makeDecoder().decode<T>(json);
}

// Calling value() makes an expected date that does not parse fail the test instead of yielding a
// default Date.
Date iso(const char* text) { return DecodingStyle::parseISO(text).value(); }

// A minimal user with sub, email and name, for assembly tests where the user is not under test.
CursorMe someone() { return decoded<CursorMe>(R"({"sub":"u1","email":"a@b.c","name":"A"})"); }

// --- usage summary ---

TEST(CursorUsageSummaryTest, IncludedUsageWindow) {
    // The fraction is clamped to the range 0 to 1 while used keeps the raw percent. For example,
    // 130 gives 1.0 and -4 gives 0.0.
    struct Case {
        const char* name;
        const char* json;
        std::optional<double> fraction;  // only read when a window is expected
        std::optional<double> used;
        bool expectWindow;
        bool unlimited;
    };
    // A window needs plan.enabled to be true and a totalPercentUsed. Unlimited keeps the window
    // but drops fraction, used and limit, and a disabled plan gives no window even when unlimited.
    const Case cases[] = {
        {"percent used", R"({"isUnlimited":false,"individualUsage":{"plan":{"enabled":true,"totalPercentUsed":37.5}}})",
         0.375, 37.5, true, false},
        {"over the allowance", R"({"individualUsage":{"plan":{"enabled":true,"totalPercentUsed":130}}})", 1.0, 130.0,
         true, false},
        {"below zero", R"({"individualUsage":{"plan":{"enabled":true,"totalPercentUsed":-4}}})", 0.0, -4.0, true,
         false},
        {"unlimited", R"({"isUnlimited":true,"individualUsage":{"plan":{"enabled":true,"totalPercentUsed":80}}})",
         std::nullopt, std::nullopt, true, true},
        {"unlimited but plan disabled",
         R"({"isUnlimited":true,"individualUsage":{"plan":{"enabled":false,"totalPercentUsed":80}}})",
         {},
         {},
         false,
         false},
        {"enabled unknown", R"({"individualUsage":{"plan":{"totalPercentUsed":80}}})", {}, {}, false, false},
        {"no total", R"({"individualUsage":{"plan":{"enabled":true,"autoPercentUsed":3}}})", {}, {}, false, false},
        {"individual usage null", R"({"individualUsage":null})", {}, {}, false, false},
    };
    // The reset date handed to windows() is passed straight through to resetsAt.
    const Date reset = iso("2025-04-01T00:00:00Z");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto windows = decoded<CursorUsageSummary>(c.json).windows(reset);
        if (!c.expectWindow) {
            EXPECT_TRUE(windows.empty());
            continue;
        }
        ASSERT_EQ(windows.size(), 1u);
        const QuotaWindow& w = windows[0];
        EXPECT_EQ(w.label, "Included usage");
        EXPECT_EQ(w.kind, WindowKind::cycle);
        EXPECT_EQ(w.unit, QuotaUnit::percent);
        EXPECT_EQ(w.usedFraction, c.fraction);
        EXPECT_EQ(w.used, c.used);
        EXPECT_EQ(w.limit, c.unlimited ? std::nullopt : std::optional<double>(100));
        EXPECT_EQ(w.isUnlimited, c.unlimited);
        EXPECT_EQ(w.resetsAt, reset);
        // Summary windows are never marked active and carry no severity or detail.
        EXPECT_FALSE(w.isActive);
        EXPECT_EQ(w.severity, std::nullopt);
        EXPECT_EQ(w.detail, std::nullopt);
    }
}

// Rows appear whenever their figures are present, whether or not the plan is enabled.
TEST(CursorUsageSummaryTest, BreakdownRowsIgnorePlanState) {
    struct Case {
        const char* json;
        std::vector<UsageStat> rows;  // empty: no section
    };
    // Percents are rounded to whole numbers, so 42.4 gives 42 and 99.5 gives 100. On-demand shows
    // "Off" or "Enabled" and is left out when enabled is absent. totalPercentUsed never becomes a
    // row, so the fourth case has no section.
    const Case cases[] = {
        {R"({"individualUsage":{"plan":{"enabled":false,"autoPercentUsed":42.4,"apiPercentUsed":99.5},"onDemand":{"enabled":false}}})",
         {{"Auto usage", "42% used", {}, {}}, {"API usage", "100% used", {}, {}}, {"On-demand usage", "Off", {}, {}}}},
        {R"({"isUnlimited":true,"individualUsage":{"plan":{"enabled":true,"apiPercentUsed":0}}})",
         {{"API usage", "0% used", {}, {}}}},
        {R"({"individualUsage":{"onDemand":{"enabled":true}}})", {{"On-demand usage", "Enabled", {}, {}}}},
        {R"({"individualUsage":{"plan":{"enabled":true,"totalPercentUsed":50},"onDemand":{}}})", {}},
        {R"({"individualUsage":null})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto sections = decoded<CursorUsageSummary>(c.json).sections();
        if (c.rows.empty()) {
            EXPECT_TRUE(sections.empty());
            continue;
        }
        ASSERT_EQ(sections.size(), 1u);
        EXPECT_EQ(sections[0].title, "Usage breakdown");
        EXPECT_EQ(sections[0].subtitle, std::nullopt);
        EXPECT_EQ(sections[0].rows, c.rows);
    }
}

TEST(CursorUsageSummaryTest, BodyWithoutIndividualUsageIsRejected) {
    // Decoding must throw; FAIL marks the case where it returned.
    try {
        decoded<CursorUsageSummary>(R"({"membershipType":"enterprise","teamUsage":{}})");
        FAIL() << "decoded";
    } catch (const DecodingError& error) {
        // The check searches the message for a fragment, so it still holds if the decoder adds
        // context around it.
        EXPECT_NE(std::string(error.what()).find("No individual Cursor usage summary."), std::string::npos)
            << error.what();
    }
}

// --- per-model requests ---

TEST(CursorUsageTest, KeepsOnlyGpt4AndToleratesAnUnknownStartDate) {
    // Only the "gpt-4" entry is kept. A start date that does not parse becomes nullopt rather than
    // a decoding error.
    const auto usage = decoded<CursorUsage>(
        R"({"gpt-4":{"numRequests":5,"maxRequestUsage":500},"gpt-4-32k":{"numRequests":1},"startOfMonth":"sometime in March"})");
    EXPECT_EQ(usage.startOfMonth, std::nullopt);
    ASSERT_EQ(usage.models.size(), 1u);
    EXPECT_EQ(usage.models.at("gpt-4").numRequests, 5);
    EXPECT_EQ(usage.models.at("gpt-4").maxRequestUsage, 500);

    // A null model entry is dropped rather than decoded as zeros. A date-only start decodes to
    // midnight UTC.
    const auto nullModel = decoded<CursorUsage>(R"({"gpt-4":null,"startOfMonth":"2025-03-01"})");
    EXPECT_TRUE(nullModel.models.empty());
    EXPECT_EQ(nullModel.startOfMonth, iso("2025-03-01T00:00:00Z"));
}

// --- subscription ---

TEST(CursorStripeTest, Notes) {
    // A positive trial length gives "Trial — Nd left" and a verified student gives "Student". A
    // status is split on underscores and title-cased, while "active" in any letter case gives no
    // note, and neither does a trial of 0 days.
    struct Case {
        const char* json;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {R"({"daysRemainingOnTrial":7,"subscriptionStatus":"past_due","verifiedStudent":true})",
         {"Trial — 7d left", "Past Due", "Student"}},
        {R"({"daysRemainingOnTrial":1})", {"Trial — 1d left"}},
        {R"({"daysRemainingOnTrial":0,"subscriptionStatus":"ACTIVE","verifiedStudent":false})", {}},
        {R"({"subscriptionStatus":"Active"})", {}},
        {R"({"subscriptionStatus":"INCOMPLETE_expired"})", {"Incomplete Expired"}},
        {R"({})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decoded<CursorStripe>(c.json).notes(), c.notes);
    }
}

// --- invoice ---

TEST(CursorInvoiceTest, TotalAndTable) {
    struct Case {
        const char* name;
        const char* json;
        std::optional<double> total;
        std::vector<UsageStat> rows;  // empty: no section
    };
    // The total is the sum of cents divided by 100, so 1999 + 500 cents gives 24.99 and 1000 - 250
    // cents gives 7.5. Any item without cents makes the total unknown while the other rows stay. A
    // missing description reads "Usage".
    const Case cases[] = {
        {"two items",
         R"({"items":[{"cents":1999,"description":"Fast requests"},{"cents":500,"description":"Top-up"}]})",
         24.99,
         {{"1. Fast requests", "$19.99", {}, {}}, {"2. Top-up", "$5.00", {}, {}}}},
        {"middle item without cents",
         R"({"items":[{"cents":1999,"description":"A"},{"description":"B"},{"cents":500}]})",
         std::nullopt,
         {{"1. A", "$19.99", {}, {}}, {"3. Usage", "$5.00", {}, {}}}},
        {"credit lowers the total",
         R"({"items":[{"cents":1000},{"cents":-250,"description":"Credit"}]})",
         7.5,
         {{"1. Usage", "$10.00", {}, {}}, {"2. Credit", "$-2.50", {}, {}}}},
        {"empty list", R"({"items":[]})", 0.0, {}},
        {"no items", R"({})", std::nullopt, {}},
        {"items null", R"({"items":null})", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto invoice = decoded<CursorInvoice>(c.json);
        if (c.total) {
            ASSERT_TRUE(invoice.totalUSD());
            EXPECT_DOUBLE_EQ(*invoice.totalUSD(), *c.total);
        } else {
            EXPECT_EQ(invoice.totalUSD(), std::nullopt);
        }
        const auto sections = invoice.sections();
        if (c.rows.empty()) {
            EXPECT_TRUE(sections.empty());
            continue;
        }
        ASSERT_EQ(sections.size(), 1u);
        EXPECT_EQ(sections[0].title, "Usage charges");
        EXPECT_EQ(sections[0].subtitle, std::nullopt);
        EXPECT_EQ(sections[0].rows, c.rows);
    }
}

TEST(CursorInvoiceTest, CentsBeyondSixtyFourBitsGiveNoTotal) {
    // These values sit at the int64 limits. The sums max + 1 and min + (-1) overflow, while max +
    // min is -1 cent.
    const int64_t max = std::numeric_limits<int64_t>::max();
    const int64_t min = std::numeric_limits<int64_t>::min();
    CursorInvoice::Item huge;
    huge.cents = max;
    CursorInvoice::Item one;
    one.cents = 1;
    CursorInvoice::Item hugeDebit;
    hugeDebit.cents = min;
    CursorInvoice::Item minusOne;
    minusOne.cents = -1;

    CursorInvoice invoice;
    invoice.items = {huge, one};
    // Overflow in either direction gives no total rather than a wrapped amount.
    EXPECT_EQ(invoice.totalUSD(), std::nullopt);
    invoice.items = {hugeDebit, minusOne};
    EXPECT_EQ(invoice.totalUSD(), std::nullopt);
    // Opposite signs that stay in range still add up.
    invoice.items = {huge, hugeDebit};
    // -1 cent gives -0.01.
    EXPECT_EQ(invoice.totalUSD(), -0.01);
    // The rows still list every charge.
    invoice.items = {huge, one};
    ASSERT_EQ(invoice.sections().size(), 1u);
    EXPECT_EQ(invoice.sections()[0].rows.size(), 2u);
    // No total, no spend window.
    const auto snapshot = CursorProvider::snapshot(someone(), std::nullopt, std::nullopt, std::nullopt, invoice,
                                                   std::nullopt, Date{}, "UTC");
    EXPECT_TRUE(snapshot.windows.empty());
}

// --- snapshot assembly ---

TEST(CursorSnapshotTest, PlanName) {
    // The subscription's membershipType is preferred, then its individualMembershipType, then the
    // summary's membershipType. An empty subscription word counts as missing.
    struct Case {
        const char* name;
        std::optional<std::string> stripe;
        std::optional<std::string> summary;
        std::optional<std::string> plan;
    };
    // Subscription words split on underscores and are title-cased, so "FREE_TRIAL" becomes "Free
    // Trial". Summary words split only on spaces, so "pro_plus" becomes "Pro_plus" and "PRO plus"
    // becomes "Pro Plus".
    const Case cases[] = {
        {"subscription word", R"({"membershipType":"pro_plus"})", R"({"membershipType":"free","individualUsage":null})",
         "Pro Plus"},
        {"upper-case word", R"({"membershipType":"FREE_TRIAL"})", std::nullopt, "Free Trial"},
        {"individual membership", R"({"individualMembershipType":"business"})", std::nullopt, "Business"},
        {"membership wins over individual", R"({"membershipType":"pro","individualMembershipType":"business"})",
         std::nullopt, "Pro"},
        {"empty word falls back to the summary", R"({"membershipType":""})",
         R"({"membershipType":"ultra","individualUsage":null})", "Ultra"},
        {"summary keeps underscores", std::nullopt, R"({"membershipType":"pro_plus","individualUsage":null})",
         "Pro_plus"},
        {"summary words", std::nullopt, R"({"membershipType":"PRO plus","individualUsage":null})", "Pro Plus"},
        {"none", R"({})", R"({"individualUsage":null})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An optional is built only when the case gives JSON; otherwise that source is absent from
        // the assembly.
        const auto stripe = c.stripe ? std::optional(decoded<CursorStripe>(*c.stripe)) : std::nullopt;
        const auto summary = c.summary ? std::optional(decoded<CursorUsageSummary>(*c.summary)) : std::nullopt;
        const auto snapshot = CursorProvider::snapshot(someone(), summary, std::nullopt, stripe, std::nullopt,
                                                       std::nullopt, Date{}, "UTC");
        EXPECT_EQ(snapshot.plan, c.plan);
    }
}

TEST(CursorSnapshotTest, AccountLabelNotesAndDetailsWithNothingButTheUser) {
    // The label falls back to the name when there is no email. With neither, as in the second call
    // below, there is no label.
    const auto named = decoded<CursorMe>(R"({"sub":"u1","name":"Dana"})");
    const auto snapshot = CursorProvider::snapshot(named, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                   std::nullopt, iso("2025-03-14T00:00:00Z"), "UTC");
    EXPECT_EQ(snapshot.provider, ProviderID::cursor);
    EXPECT_EQ(snapshot.accountLabel, "Dana");
    EXPECT_EQ(snapshot.plan, std::nullopt);
    EXPECT_EQ(snapshot.cycleStart, std::nullopt);
    EXPECT_EQ(snapshot.cycleEnd, std::nullopt);
    EXPECT_TRUE(snapshot.windows.empty());
    EXPECT_EQ(snapshot.fetchedAt, iso("2025-03-14T00:00:00Z"));
    // Each absent source that matters gets its note, in this order: summary first, then invoice.
    EXPECT_EQ(snapshot.notes, (std::vector<std::string>{"Included usage unavailable", "Usage charges unavailable"}));
    // Present, though empty.
    EXPECT_EQ(snapshot.usageDetails, std::vector<UsageSection>{});

    EXPECT_EQ(CursorProvider::snapshot(decoded<CursorMe>(R"({"sub":"u1"})"), std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt, Date{}, "UTC")
                  .accountLabel,
              std::nullopt);
}

// Without a usable summary window, the per-model gpt-4 record gives an "Included requests" window
// against maxRequestUsage.
TEST(CursorSnapshotTest, IncludedRequestsFallback) {
    struct Case {
        const char* name;
        const char* summary;  // nullptr: no summary
        const char* usage;
        bool expectWindow;
        std::optional<double> fraction;
        std::optional<double> used;
        std::optional<std::string> detail;
    };
    // Worked figures: 50 / 500 = 0.1, while 620 / 500 is clamped to 1.0. Tokens are shown as-is
    // below a million and abbreviated above, so 2500000 becomes "2.5M". Zero tokens give no
    // detail, and a zero or missing allowance gives no window.
    const Case cases[] = {
        {"over the allowance", nullptr, R"({"gpt-4":{"numRequests":620,"numTokens":900,"maxRequestUsage":500}})", true,
         1.0, 620.0, "900 tokens processed"},
        {"no request count", nullptr, R"({"gpt-4":{"maxRequestUsage":500,"numTokens":0}})", true, std::nullopt,
         std::nullopt, std::nullopt},
        {"summary plan disabled", R"({"individualUsage":{"plan":{"enabled":false}}})",
         R"({"gpt-4":{"numRequests":50,"numTokens":2500000,"maxRequestUsage":500}})", true, 0.1, 50.0,
         "2.5M tokens processed"},
        {"zero allowance", nullptr, R"({"gpt-4":{"numRequests":1,"maxRequestUsage":0}})", false, {}, {}, {}},
        {"no allowance", nullptr, R"({"gpt-4":{"numRequests":1}})", false, {}, {}, {}},
        {"summary window wins",
         R"({"individualUsage":{"plan":{"enabled":true,"totalPercentUsed":10}}})",
         R"({"gpt-4":{"numRequests":1,"maxRequestUsage":500}})",
         false,
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto summary = c.summary ? std::optional(decoded<CursorUsageSummary>(c.summary)) : std::nullopt;
        const auto snapshot = CursorProvider::snapshot(someone(), summary, decoded<CursorUsage>(c.usage), std::nullopt,
                                                       std::nullopt, std::nullopt, Date{}, "UTC");
        // The window is looked up by label, because its index depends on whether a spend window is
        // also present.
        const QuotaWindow* window = nullptr;
        for (const QuotaWindow& w : snapshot.windows) {
            if (w.label == "Included requests") window = &w;
        }
        if (!c.expectWindow) {
            EXPECT_EQ(window, nullptr);
            continue;
        }
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->unit, QuotaUnit::requests);
        EXPECT_EQ(window->usedFraction, c.fraction);
        EXPECT_EQ(window->used, c.used);
        EXPECT_EQ(window->limit, 500.0);
        EXPECT_EQ(window->detail, c.detail);
        EXPECT_FALSE(window->isUnlimited);
    }
}

TEST(CursorSnapshotTest, CycleEndIsOneCalendarMonthAfterTheStartInTheUsersZone) {
    struct Case {
        const char* zone;
        const char* start;
        std::optional<const char*> end;
    };
    // Adding a month clamps to the end of a shorter month, counting leap years, so Jan 31 becomes
    // Feb 28 in 2025 and Feb 29 in 2024. December rolls over to January of the next year.
    const Case cases[] = {
        {"UTC", "2025-01-31T10:30:00Z", "2025-02-28T10:30:00Z"},
        {"UTC", "2024-01-31T10:30:00Z", "2024-02-29T10:30:00Z"},
        {"UTC", "2025-12-15T00:00:00Z", "2026-01-15T00:00:00Z"},
        // January 31 in Tokyo: clamped in Tokyo's calendar, not UTC's.
        {"Asia/Tokyo", "2025-01-30T20:00:00Z", "2025-02-27T20:00:00Z"},
        // Same wall-clock time across the change to summer time.
        {"America/New_York", "2025-02-15T17:00:00Z", "2025-03-15T16:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.start);
        CursorUsage usage;
        usage.startOfMonth = iso(c.start);
        const auto snapshot = CursorProvider::snapshot(someone(), std::nullopt, usage, std::nullopt, std::nullopt,
                                                       std::nullopt, Date{}, c.zone);
        EXPECT_EQ(snapshot.cycleStart, iso(c.start));
        EXPECT_EQ(snapshot.cycleEnd, iso(*c.end));
    }

    // The summary's own dates win over the per-model start.
    const auto summary =
        decoded<CursorUsageSummary>(R"({"billingCycleStart":"2025-03-05T00:00:00Z","individualUsage":null})");
    CursorUsage usage;
    usage.startOfMonth = iso("2025-01-31T00:00:00Z");
    const auto snapshot =
        CursorProvider::snapshot(someone(), summary, usage, std::nullopt, std::nullopt, std::nullopt, Date{}, "UTC");
    EXPECT_EQ(snapshot.cycleStart, iso("2025-03-05T00:00:00Z"));
    EXPECT_EQ(snapshot.cycleEnd, iso("2025-04-05T00:00:00Z"));
}

TEST(CursorCalendarTest, DatesTheCalendarCannotPlaceGiveNothing) {
    // The Date lies far outside any range the calendar can represent, so both helpers return
    // nullopt instead of a value.
    const Date farAway{1e300};
    EXPECT_EQ(CursorCalendar::addingOneMonth(farAway, "UTC"), std::nullopt);
    EXPECT_EQ(CursorCalendar::monthOfYear(farAway, "UTC").has_value(), false);
    // The user's own zone is used when none is named.
    EXPECT_TRUE(CursorCalendar::monthOfYear(iso("2025-03-14T12:00:00Z"), std::nullopt));
}

TEST(CursorSnapshotTest, NotesInOrder) {
    // "unpaid" becomes the note "Unpaid". A hard limit that disallows usage-based billing adds its
    // own note.
    const auto stripe = decoded<CursorStripe>(R"({"subscriptionStatus":"unpaid"})");
    const auto hardLimit = decoded<CursorHardLimit>(R"({"noUsageBasedAllowed":true})");
    const auto snapshot =
        CursorProvider::snapshot(someone(), std::nullopt, std::nullopt, stripe, std::nullopt, hardLimit, Date{}, "UTC");
    // The order is subscription notes, then the billing-off note, then the "unavailable" notes for
    // summary and invoice.
    EXPECT_EQ(snapshot.notes, (std::vector<std::string>{"Unpaid", "Usage-based billing off",
                                                        "Included usage unavailable", "Usage charges unavailable"}));
}

}  // namespace
}  // namespace tallyglass
