// The Cursor adapter end to end: real libcurl against a loopback server that answers the
// dashboard paths with fixtures, checked at the server as well as in the snapshot.

#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "model/CancellationError.h"
#include "model/ProviderError.h"
#include "net/DecodingStyle.h"
#include "net/HTTPSession.h"
#include "providers/cursor/CursorProvider.h"
#include "support/LoopbackServer.h"
#include "support/StoredSession.h"
#include "support/TestDataHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tallyglass {
namespace {

using test::LoopbackServer;
using test::Reply;

Date iso(const char* text) { return DecodingStyle::parseISO(text).value(); }

class CursorProviderTest : public ::testing::Test {
protected:
    // Each test gets a fresh server, cookie file, store and provider. SetUp gives the provider a
    // working session and a successful answer on every dashboard path, so each test only has to
    // override the path it is about.
    void SetUp() override {
        // The cookie's domain is the loopback host, so the cookie header that the request test
        // checks is sent to the server's URL.
        Cookie session;
        session.name = "WorkosCursorSessionToken";
        session.value = "user_01JQ7M.eyJ-sess_token";
        session.domain = "127.0.0.1";
        session.httpOnly = true;
        // The file has to be written before reload() so that the store, built from the same path,
        // picks up the session that storedSessionOf hands to the provider.
        ASSERT_TRUE(CookiesFile::write(cookiesFile, {session}));
        store.reload();

        // These are the default answers. Tests replace single paths afterwards with server.reply
        // or another serveFixture, and the later registration is the one the refresh sees.
        server.serveFixture("/api/auth/me", "cursor/me.json");
        server.serveFixture("/api/usage-summary", "cursor/usage_summary.json");
        server.serveFixture("/api/usage", "cursor/usage.json");
        server.serveFixture("/api/auth/stripe", "cursor/stripe.json");
        server.serveFixture("/api/dashboard/get-monthly-invoice", "cursor/invoice.json");
        server.serveFixture("/api/dashboard/get-hard-limit", "cursor/hard_limit.json");
        // A no-op wait makes retries back-to-back. The three /api/usage attempts after a 500 then
        // cost no time.
        provider.http.wait = [](double, std::stop_token) {};
        // A fixed clock and zone make fetchedAt deterministic. They also pin the invoice request
        // body to month 3 of 2025.
        provider.now = [] { return iso("2025-03-14T09:26:53Z"); };
        provider.timeZoneID = "UTC";
    }

    // Members are initialised in declaration order. The server must come before provider, which
    // reads server.url(), and cookiesFile must come before store, which is built from it.
    LoopbackServer server;
    const std::filesystem::path cookiesFile = test::testDataHome() / "cursor-adapter" / "cookies.txt";
    CookieStore store{cookiesFile, nullptr};
    CursorProvider provider{std::make_shared<HTTPSession>(), server.url()};
};

TEST_F(CursorProviderTest, FullRefreshMapsEveryRecord) {
    // An empty stop token means this refresh cannot be cancelled.
    const ProviderSnapshot snapshot = provider.fetchSnapshot(test::storedSessionOf(ProviderID::cursor, store), {});

    EXPECT_EQ(snapshot.provider, ProviderID::cursor);
    EXPECT_EQ(snapshot.plan, "Pro Plus");
    EXPECT_EQ(snapshot.accountLabel, "dev@example.com");
    EXPECT_EQ(snapshot.cycleStart, iso("2025-03-01T08:15:00Z"));
    EXPECT_EQ(snapshot.cycleEnd, iso("2025-04-01T08:15:00Z"));
    EXPECT_EQ(snapshot.fetchedAt, iso("2025-03-14T09:26:53Z"));
    EXPECT_TRUE(snapshot.capabilities.empty());
    // The three notes come from the subscription fixture. No "unavailable" note appears because
    // the summary and the invoice both answered.
    EXPECT_EQ(snapshot.notes, (std::vector<std::string>{"Trial — 3d left", "Past Due", "Student"}));

    // The summary gave a window, so the per-model fallback is not used.
    ASSERT_EQ(snapshot.windows.size(), 2u);
    const QuotaWindow& included = snapshot.windows[0];
    EXPECT_EQ(included.label, "Included usage");
    EXPECT_EQ(included.unit, QuotaUnit::percent);
    // A 60.5 percent figure out of a fixed limit of 100 gives the fraction 60.5 / 100 = 0.605. The
    // window resets at the cycle end taken from the summary.
    EXPECT_DOUBLE_EQ(included.usedFraction.value(), 0.605);
    EXPECT_EQ(included.used, 60.5);
    EXPECT_EQ(included.limit, 100.0);
    EXPECT_EQ(included.resetsAt, snapshot.cycleEnd);
    const QuotaWindow& spend = snapshot.windows[1];
    EXPECT_EQ(spend.label, "Usage-based spend");
    EXPECT_EQ(spend.kind, WindowKind::cycle);
    EXPECT_EQ(spend.unit, QuotaUnit::usd);
    // The spend equals the two charge rows checked below, $19.99 + $5.00 = $24.99. Against a limit
    // of 40 that is a fraction of about 0.625.
    EXPECT_DOUBLE_EQ(spend.used.value(), 24.99);
    EXPECT_EQ(spend.limit, 40.0);
    EXPECT_DOUBLE_EQ(spend.usedFraction.value(), 24.99 / 40);
    EXPECT_EQ(spend.resetsAt, snapshot.cycleEnd);
    EXPECT_EQ(spend.detail, std::nullopt);

    // The summary's breakdown section comes first and the invoice's charges section second.
    ASSERT_TRUE(snapshot.usageDetails);
    const std::vector<UsageSection>& details = *snapshot.usageDetails;
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0].title, "Usage breakdown");
    EXPECT_EQ(details[0].rows, (std::vector<UsageStat>{{"Auto usage", "42% used", {}, {}},
                                                       {"API usage", "18% used", {}, {}},
                                                       {"On-demand usage", "Enabled", {}, {}}}));
    EXPECT_EQ(details[1].title, "Usage charges");
    EXPECT_EQ(details[1].rows, (std::vector<UsageStat>{{"1. 412 claude-4-sonnet requests", "$19.99", {}, {}},
                                                       {"2. Fast requests top-up", "$5.00", {}, {}}}));

    // Setting the variable dumps the whole snapshot as indented JSON, which helps when updating
    // the fixtures.
    if (std::getenv("TALLYGLASS_PRINT_SNAPSHOT") != nullptr) {
        std::printf("%s\n", snapshot.toJSON().dump(2).c_str());
    }
}

TEST_F(CursorProviderTest, RequestsCarryTheDashboardHeadersCookiesAndBodies) {
    // The snapshot is discarded: this test checks only what reached the server.
    provider.fetchSnapshot(test::storedSessionOf(ProviderID::cursor, store), {});
    const std::string origin = server.url();

    struct Expected {
        const char* path;
        const char* method;
        std::string target;
        std::optional<std::string> body;
    };
    // There is one entry per dashboard path. Only the two dashboard endpoints are POSTs with JSON
    // bodies; the rest are bodiless GETs.
    const Expected expected[] = {
        {"/api/auth/me", "GET", "/api/auth/me", std::nullopt},
        {"/api/usage-summary", "GET", "/api/usage-summary", std::nullopt},
        // The user id goes out percent-encoded as one query value.
        {"/api/usage", "GET", "/api/usage?user=auth0%7Cuser_01JQ7M", std::nullopt},
        {"/api/auth/stripe", "GET", "/api/auth/stripe", std::nullopt},
        {"/api/dashboard/get-monthly-invoice", "POST", "/api/dashboard/get-monthly-invoice",
         R"({"month":3,"year":2025,"includeUsageEvents":false})"},
        {"/api/dashboard/get-hard-limit", "POST", "/api/dashboard/get-hard-limit", "{}"},
    };
    // The total equals the table size, so a successful refresh sends each request exactly once,
    // with no retries and no extra paths.
    EXPECT_EQ(server.requests().size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.path);
        const auto requests = server.requests(e.path);
        ASSERT_EQ(requests.size(), 1u);
        const test::RecordedRequest& request = requests[0];
        EXPECT_EQ(request.method, e.method);
        EXPECT_EQ(request.target, e.target);
        // Origin is the bare server URL and Referer is that URL plus /dashboard, whatever endpoint
        // is called.
        EXPECT_EQ(request.header("Origin"), origin);
        EXPECT_EQ(request.header("Referer"), origin + "/dashboard");
        EXPECT_EQ(request.header("Cookie"), "WorkosCursorSessionToken=user_01JQ7M.eyJ-sess_token");
        EXPECT_EQ(request.header("Accept"), "application/json");
        if (e.body) {
            EXPECT_EQ(request.body, *e.body);
            EXPECT_EQ(request.header("Content-Type"), "application/json");
            // Counting the header catches a Content-Type set twice, which a plain header() lookup
            // would hide.
            EXPECT_EQ(request.headerCount("Content-Type"), 1u);
        } else {
            EXPECT_EQ(request.body, "");
        }
    }
    // The user comes first: nothing else is asked before it is known.
    EXPECT_EQ(server.requests().front().path, "/api/auth/me");
}

// The invoice request's month and year come from provider.now converted into provider.timeZoneID,
// not from UTC.
TEST_F(CursorProviderTest, InvoiceMonthIsTheCurrentMonthInTheUsersZone) {
    struct Case {
        const char* zone;
        const char* now;
        const char* body;
    };
    const Case cases[] = {
        {"UTC", "2025-03-14T09:26:53Z", R"({"month":3,"year":2025,"includeUsageEvents":false})"},
        // Already the new year in Tokyo, still the old one in Los Angeles.
        {"Asia/Tokyo", "2025-12-31T20:00:00Z", R"({"month":1,"year":2026,"includeUsageEvents":false})"},
        {"America/Los_Angeles", "2025-01-01T05:00:00Z", R"({"month":12,"year":2024,"includeUsageEvents":false})"},
    };
    // One server serves every case, so requests accumulate. Each refresh must add exactly one
    // invoice request, and back() is the one this case sent.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        provider.timeZoneID = c.zone;
        // The Date is captured by value, so the clock stays valid after the loop variable changes.
        provider.now = [at = iso(c.now)] { return at; };
        provider.fetchSnapshot(test::storedSessionOf(ProviderID::cursor, store), {});
        const auto requests = server.requests("/api/dashboard/get-monthly-invoice");
        ASSERT_EQ(requests.size(), ++seen);
        EXPECT_EQ(requests.back().body, c.body);
    }
}

TEST_F(CursorProviderTest, MissingSummaryStillGivesASnapshot) {
    // The summary answers 404 while every other path still serves its fixture.
    server.reply("/api/usage-summary", Reply{.status = 404, .body = "{}"});

    const ProviderSnapshot snapshot = provider.fetchSnapshot(test::storedSessionOf(ProviderID::cursor, store), {});

    EXPECT_EQ(snapshot.plan, "Pro Plus");
    EXPECT_EQ(snapshot.notes,
              (std::vector<std::string>{"Trial — 3d left", "Past Due", "Student", "Included usage unavailable"}));
    // A 404 is final: asked once, not retried.
    EXPECT_EQ(server.requests("/api/usage-summary").size(), 1u);
    // The per-model record takes over the cycle and the window: its start is January 31,
    // so the cycle ends on the last day of February at the same time of day.
    EXPECT_EQ(snapshot.cycleStart, iso("2025-01-31T10:30:00Z"));
    EXPECT_EQ(snapshot.cycleEnd, iso("2025-02-28T10:30:00Z"));
    ASSERT_EQ(snapshot.windows.size(), 2u);
    const QuotaWindow& requests = snapshot.windows[0];
    EXPECT_EQ(requests.label, "Included requests");
    EXPECT_EQ(requests.unit, QuotaUnit::requests);
    // The usage is 620 of 500 requests, a raw ratio of 1.24, but the fraction is clamped to 1.0
    // while used and limit keep the raw figures.
    EXPECT_EQ(requests.usedFraction, 1.0);
    EXPECT_EQ(requests.used, 620.0);
    EXPECT_EQ(requests.limit, 500.0);
    EXPECT_EQ(requests.detail, "1.3M tokens processed");
    EXPECT_EQ(requests.resetsAt, iso("2025-02-28T10:30:00Z"));
    // The spend window still follows the request window, because the invoice arrived.
    EXPECT_EQ(snapshot.windows[1].label, "Usage-based spend");
    ASSERT_TRUE(snapshot.usageDetails);
    // Only the invoice's charges section is left; the breakdown section needed the summary.
    ASSERT_EQ(snapshot.usageDetails->size(), 1u);
    EXPECT_EQ(snapshot.usageDetails->at(0).title, "Usage charges");
}

TEST_F(CursorProviderTest, RequiredRequestFailuresEndTheRefresh) {
    struct Case {
        const char* name;
        const char* path;
        Reply reply;
        ProviderError expected;
        // When set, this names a fixture for the path, and the `reply` member is then ignored.
        const char* fixture = nullptr;  // served in place of `reply`
    };
    const Case cases[] = {
        {"user without sub", "/api/auth/me", Reply{.body = R"({"email":"dev@example.com"})"},
         ProviderError::parseFailed("Cursor response format changed (auth_me).")},
        {"user signed out", "/api/auth/me", Reply{.status = 401, .body = "{}"},
         ProviderError::authRequired("Session expired — click Connect to sign in again.")},
        {"summary without individual usage", "/api/usage-summary", Reply{},
         ProviderError::parseFailed("Cursor response format changed (usage_summary)."),
         "cursor/usage_summary_no_individual.json"},
        {"summary signed out", "/api/usage-summary", Reply{.status = 403, .body = "{}"},
         ProviderError::authRequired("Session expired — click Connect to sign in again.")},
        {"summary server error", "/api/usage-summary", Reply{.status = 502, .body = "{}"},
         ProviderError::serverError(502)},
        {"summary date that does not parse", "/api/usage-summary",
         Reply{.body = R"({"billingCycleEnd":"next Tuesday","individualUsage":null})"},
         ProviderError::parseFailed("Cursor response format changed (usage_summary).")},
    };
    // Each case gets its own server. Request counts start at zero, and an override from one case
    // cannot leak into the next.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer fresh;
        for (const char* path : {"/api/auth/me", "/api/usage-summary", "/api/usage", "/api/auth/stripe",
                                 "/api/dashboard/get-monthly-invoice", "/api/dashboard/get-hard-limit"}) {
            // Every path answers "null" by default. Optional endpoints then contribute nothing, so
            // the failure comes only from the path under test.
            fresh.reply(path, Reply{.body = "null"});
        }
        // The user is served after the defaults so that the refresh gets past the first request. A
        // case that targets /api/auth/me replaces it right after.
        fresh.serveFixture("/api/auth/me", "cursor/me.json");
        if (c.fixture != nullptr) {
            fresh.serveFixture(c.path, c.fixture);
        } else {
            fresh.reply(c.path, c.reply);
        }
        // The provider is built per case against the fresh server's URL; the fixture's provider
        // points at a different server.
        CursorProvider cursor{std::make_shared<HTTPSession>(), fresh.url()};
        // This provider also needs the no-op wait, or the 502 case would sleep between retries.
        cursor.http.wait = [](double, std::stop_token) {};
        try {
            cursor.fetchSnapshot(test::storedSessionOf(ProviderID::cursor, store), {});
            // ADD_FAILURE is non-fatal, so a refresh that wrongly succeeds still lets the
            // remaining cases run.
            ADD_FAILURE() << "the refresh did not fail";
        } catch (const ProviderError& error) {
            // The whole error is compared, kind and message, and its description is printed when
            // they differ.
            EXPECT_EQ(error, c.expected) << error.errorDescription();
        }
        if (std::string(c.path) == "/api/auth/me") {
            // Without the user nothing else is asked.
            EXPECT_EQ(fresh.requests().size(), 1u);
        }
    }
}

TEST_F(CursorProviderTest, FailedOptionalRequestsOnlyDropTheirPart) {
    // Each optional endpoint fails differently: a 500, a non-JSON body, a 418 with no body, and a
    // JSON null.
    server.reply("/api/usage", Reply{.status = 500, .body = "{}"});
    server.reply("/api/auth/stripe", Reply{.body = "<html>sign in</html>"});
    server.reply("/api/dashboard/get-monthly-invoice", Reply{.status = 418});
    server.reply("/api/dashboard/get-hard-limit", Reply{.body = "null"});

    const ProviderSnapshot snapshot = provider.fetchSnapshot(test::storedSessionOf(ProviderID::cursor, store), {});

    // The summary's plan word stands in for the subscription's.
    EXPECT_EQ(snapshot.plan, "Pro");
    // Only the invoice's failure leaves a note. The subscription notes disappear with the
    // subscription, and the summary still answered.
    EXPECT_EQ(snapshot.notes, std::vector<std::string>{"Usage charges unavailable"});
    // There is no spend window without an invoice total.
    ASSERT_EQ(snapshot.windows.size(), 1u);
    EXPECT_EQ(snapshot.windows[0].label, "Included usage");
    ASSERT_TRUE(snapshot.usageDetails);
    ASSERT_EQ(snapshot.usageDetails->size(), 1u);
    // The breakdown section survives because it comes from the summary.
    EXPECT_EQ(snapshot.usageDetails->at(0).title, "Usage breakdown");
    // Server errors are retried like any other request's.
    EXPECT_EQ(server.requests("/api/usage").size(), 3u);
}

TEST_F(CursorProviderTest, InvoiceItemWithoutCentsKeepsTheNumberingAndDropsTheSpendWindow) {
    // The invoice fixture is swapped for one in which an item lacks its cents.
    server.serveFixture("/api/dashboard/get-monthly-invoice", "cursor/invoice_missing_cents.json");

    const ProviderSnapshot snapshot = provider.fetchSnapshot(test::storedSessionOf(ProviderID::cursor, store), {});

    // A missing amount makes the invoice total unknown, so only the summary's window remains.
    ASSERT_EQ(snapshot.windows.size(), 1u);
    EXPECT_EQ(snapshot.windows[0].label, "Included usage");
    // The invoice itself arrived, so no "Usage charges unavailable".
    EXPECT_EQ(snapshot.notes, (std::vector<std::string>{"Trial — 3d left", "Past Due", "Student"}));
    ASSERT_TRUE(snapshot.usageDetails);
    ASSERT_EQ(snapshot.usageDetails->size(), 2u);
    // Numbering follows each item's position in the invoice list. The second item is dropped, yet
    // the last row keeps its number, 3.
    EXPECT_EQ(
        snapshot.usageDetails->at(1).rows,
        (std::vector<UsageStat>{{"1. 412 claude-4-sonnet requests", "$19.99", {}, {}}, {"3. Usage", "$2.50", {}, {}}}));
}

TEST_F(CursorProviderTest, SpendWindowFollowsTheSpendingLimit) {
    // One item of 1250 cents fixes the spend at $12.50 in every case. Only the hard-limit answer
    // varies.
    server.reply("/api/dashboard/get-monthly-invoice",
                 Reply{.body = R"({"items":[{"cents":1250,"description":"Usage"}]})"});
    struct Case {
        const char* name;
        Reply hardLimit;
        std::optional<double> limit;
        std::optional<double> fraction;
        std::optional<std::string> detail;
        bool billingOffNote;
    };
    // Worked figures: a per-user limit of 50 gives 12.5 / 50 = 0.25, and an account limit of 25
    // takes precedence over the per-user one, giving 0.5. A zero limit is kept but gives no
    // fraction. A 404 leaves no limit and a detail instead.
    const Case cases[] = {
        {"absent", Reply{.status = 404, .body = "{}"}, std::nullopt, std::nullopt, "Spending limit unavailable", false},
        {"not allowed", Reply{.body = R"({"hardLimit":100,"noUsageBasedAllowed":true})"}, std::nullopt, std::nullopt,
         std::nullopt, true},
        {"per user only", Reply{.body = R"({"hardLimitPerUser":50})"}, 50.0, 0.25, std::nullopt, false},
        {"account limit first", Reply{.body = R"({"hardLimit":25,"hardLimitPerUser":50})"}, 25.0, 0.5, std::nullopt,
         false},
        {"zero limit", Reply{.body = R"({"hardLimit":0})"}, 0.0, std::nullopt, std::nullopt, false},
        {"no figures", Reply{.body = R"({"noUsageBasedAllowed":false})"}, std::nullopt, std::nullopt, std::nullopt,
         false},
    };
    // The fixture's server is reused, and each case replaces the hard-limit answer before its own
    // refresh.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/api/dashboard/get-hard-limit", c.hardLimit);

        const ProviderSnapshot snapshot = provider.fetchSnapshot(test::storedSessionOf(ProviderID::cursor, store), {});

        ASSERT_EQ(snapshot.windows.size(), 2u);
        const QuotaWindow& spend = snapshot.windows[1];
        EXPECT_EQ(spend.label, "Usage-based spend");
        EXPECT_EQ(spend.used, 12.5);
        EXPECT_EQ(spend.limit, c.limit);
        EXPECT_EQ(spend.usedFraction, c.fraction);
        EXPECT_EQ(spend.detail, c.detail);
        // The note is searched for rather than the list compared, because the subscription
        // fixture's notes are present too.
        const bool hasNote =
            std::find(snapshot.notes.begin(), snapshot.notes.end(), "Usage-based billing off") != snapshot.notes.end();
        EXPECT_EQ(hasNote, c.billingOffNote);
    }
}

TEST_F(CursorProviderTest, StopEndsTheRefreshWithCancellation) {
    // This request never gets an answer, so the refresh can only end through the stop token.
    server.reply("/api/dashboard/get-hard-limit", Reply{.neverAnswer = true});
    std::stop_source stop;
    bool reached = false;
    std::thread canceller([&] {
        // Stops the refresh either way, so one that never reaches the request cannot hang the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // `reached` is assigned inside the condition. It records whether the loop ended because
        // the request arrived rather than because the deadline passed.
        while (!(reached = !server.requests("/api/dashboard/get-hard-limit").empty()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stop.request_stop();
    });
    // Cancellation surfaces as CancellationError, not as a ProviderError.
    EXPECT_THROW(provider.fetchSnapshot(test::storedSessionOf(ProviderID::cursor, store), stop.get_token()),
                 CancellationError);
    // The join comes before `reached` is read, which orders the thread's last write before the
    // check.
    canceller.join();
    // This proves the stop landed while the hard-limit request was in flight, not before the
    // refresh got there.
    EXPECT_TRUE(reached);
}

}  // namespace
}  // namespace tallyglass
