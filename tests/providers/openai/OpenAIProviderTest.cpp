/*
 * Runs OpenAIProvider end to end against a loopback HTTP server that serves fixtures for the
 * session and the four backend paths. The fixture writes a session cookie file, reloads the cookie
 * store, clears cached access tokens, pins date texts, and makes the provider read the test's
 * clock. Each refresh asks the session endpoint for a bearer token unless one is cached, then
 * sends the four backend requests in parallel with that token and the cookie. The tests cover
 * token caching and expiry, auth gates, one retry of a refused cached token, optional versus
 * mandatory endpoints, and cancellation.
 */
#include "providers/openai/OpenAIProvider.h"

#include "OpenAIRecordDecoding.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "model/CancellationError.h"
#include "model/DateTexts.h"
#include "net/HTTPSession.h"
#include "providers/ProviderTable.h"
#include "support/LoopbackServer.h"
#include "support/StoredSession.h"
#include "support/TestDataHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tallyglass {
namespace {

using test::LoopbackServer;
using test::RecordedRequest;
using test::Reply;

// The session endpoint trades the cookie for an access token, so counting requests here counts how
// many tokens were bought.
const std::string sessionPath = "/api/auth/session";
const std::string mePath = "/backend-api/me";
const std::string checkPath = "/backend-api/accounts/check/v4-2023-04-27";
const std::string usagePath = "/backend-api/wham/usage";
const std::string dailyPath = "/backend-api/wham/usage/daily-token-usage-breakdown";
// The four requests each refresh sends; tests loop over them to check headers and replies on every
// one.
const std::vector<std::string> backendPaths{mePath, checkPath, usagePath, dailyPath};

// The auth-required text expected for an anonymous user or a guest account, as opposed to a
// backend that refuses the session.
const std::string notSignedIn = "Not signed in to ChatGPT — click Connect to sign in.";
const Date t0 = Date::fromTimeIntervalSince1970(1741944413);  // 2025-03-14T09:26:53Z

class OpenAIProviderTest : public ::testing::Test {
protected:
    // Tests that loop over cases call SetUp again, so it must rebuild everything: it rewrites the
    // cookie file and reloads the store, clears the token cache and serves each fixture again.
    void SetUp() override {
        Cookie session;
        session.name = "__Secure-next-auth.session-token";
        session.value = "sess-cookie";
        session.domain = "127.0.0.1";
        ASSERT_TRUE(CookiesFile::write(cookiesFile, {session}));
        store.reload();
        provider.accessTokens().clear();
        DateTexts::setOverrides({"en_US", "UTC"});

        // Any wait the HTTP session asks for returns at once. The provider reads clock through
        // now, so a test moves clock forward to age a cached token.
        provider.http.wait = [](double, std::stop_token) {};
        provider.now = [this] { return clock; };

        server.serveFixture(sessionPath, "openai/session.json");
        server.serveFixture(mePath, "openai/me.json");
        server.serveFixture(checkPath, "openai/accounts_check.json");
        server.serveFixture(usagePath, "openai/wham_usage.json");
        server.serveFixture(dailyPath, "openai/daily_usage.json");
    }

    // Returns the error from a refresh that is expected to fail. If the refresh succeeds, it
    // records a failure and returns httpError(-1), which no expected error matches.
    ProviderError errorFromFetch() {
        try {
            provider.fetchSnapshot(test::storedSessionOf(ProviderID::openai, store), {});
        } catch (const ProviderError& error) {
            return error;
        }
        ADD_FAILURE() << "the fetch succeeded";
        return ProviderError::httpError(-1);
    }

    std::size_t sessionRequests() const { return server.requests(sessionPath).size(); }

    // Members are built in declaration order, so server already exists when provider is built from
    // server.url().
    LoopbackServer server;
    const std::filesystem::path cookiesFile = test::testDataHome() / "openai-adapter" / "cookies.txt";
    // The store reads the same cookies file that SetUp writes.
    CookieStore store{cookiesFile, nullptr};
    OpenAIProvider provider{std::make_shared<HTTPSession>(), server.url()};
    Date clock = t0;
};

// The second refresh, a minute later, reuses the cached token, so the session is asked once. That
// request carries only the cookie, while every backend request carries the bearer token from the
// session fixture plus the cookie, Referer, Origin and Accept headers.
TEST_F(OpenAIProviderTest, FreshTokenIsSentAsBearerAndCached) {
    provider.fetchSnapshot(test::storedSessionOf(ProviderID::openai, store), {});
    clock = clock.addingTimeInterval(60);
    provider.fetchSnapshot(test::storedSessionOf(ProviderID::openai, store), {});

    ASSERT_EQ(sessionRequests(), 1u);
    const RecordedRequest session = server.requests(sessionPath)[0];
    EXPECT_EQ(session.method, "GET");
    EXPECT_EQ(session.header("Cookie"), "__Secure-next-auth.session-token=sess-cookie");
    EXPECT_FALSE(session.header("Authorization"));

    for (const std::string& path : backendPaths) {
        const auto requests = server.requests(path);
        ASSERT_EQ(requests.size(), 2u) << path;
        for (const RecordedRequest& r : requests) {
            EXPECT_EQ(r.method, "GET");
            EXPECT_EQ(r.target, path);  // no query
            EXPECT_TRUE(r.body.empty());
            EXPECT_EQ(r.header("Authorization"), "Bearer tok-fresh-1") << path;
            // Exactly one Authorization header, not a cookie-derived one added beside the bearer.
            EXPECT_EQ(r.headerCount("Authorization"), 1u);
            EXPECT_EQ(r.header("Referer"), server.url("/"));
            EXPECT_EQ(r.header("Origin"), server.url());
            EXPECT_EQ(r.header("Cookie"), "__Secure-next-auth.session-token=sess-cookie");
            EXPECT_EQ(r.header("Accept"), "application/json");
        }
    }
}

// The snapshot merges all four answers. The first two detail titles come from the usage body, the
// last three from the daily breakdown.
TEST_F(OpenAIProviderTest, SnapshotCombinesTheFourAnswers) {
    const ProviderSnapshot s = provider.fetchSnapshot(test::storedSessionOf(ProviderID::openai, store), {});
    EXPECT_EQ(s.provider, ProviderID::openai);
    EXPECT_EQ(s.plan, "Plus");
    EXPECT_EQ(s.accountLabel, "dana@example.com");
    EXPECT_EQ(s.cycleStart, std::nullopt);
    EXPECT_EQ(s.cycleEnd, Date::fromTimeIntervalSince1970(1743508800));  // renews_at
    EXPECT_EQ(s.fetchedAt, t0);

    ASSERT_EQ(s.windows.size(), 5u);
    EXPECT_EQ(s.windows[0].label, "5-hour limit");
    EXPECT_EQ(s.windows[0].resetsAt, t0.addingTimeInterval(3600));
    EXPECT_EQ(s.windows[1].label, "Weekly limit");
    EXPECT_EQ(s.windows[4].label, "Codex (5h) #2");

    const std::vector<ProviderCapability> chips{{"GPT-5", "sparkles", true},
                                                {"Canvas", "square.and.pencil", true},
                                                {"Search", "magnifyingglass", true},
                                                {"Codex", "terminal", true}};
    EXPECT_EQ(s.capabilities, chips);
    EXPECT_EQ(s.notes, (std::vector<std::string>{"Monthly", "Shared by Codex & Work"}));

    ASSERT_TRUE(s.usageDetails);
    std::vector<std::string> titles;
    for (const UsageSection& section : *s.usageDetails) titles.push_back(section.title);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Credits & resets", "Model availability", "Daily usage \u00b7 last 7 days",
                                        "Usage by product", "Usage by model"}));
}

// A cached token lasts 30 minutes or until the session's expires, whichever comes first. With
// expiry a month off, 29 minutes reuses and 30 refetches. With expiry ten minutes off, given as
// text or as 1741945013 seconds (t0 + 600), 10 minutes refetches. Unparseable text falls back to
// 30 minutes.
TEST_F(OpenAIProviderTest, CachedTokenLastsThirtyMinutesOrUntilTheSessionExpires) {
    struct Case {
        std::string expires;  // JSON value of the session's "expires"
        double minutesLater;
        std::size_t expectedSessionRequests;
    };
    const std::vector<Case> cases{
        {R"("2025-04-13T09:26:53.000Z")", 29, 1},
        {R"("2025-04-13T09:26:53.000Z")", 30, 2},
        {R"("2025-03-14T09:36:53Z")", 9, 1},  // ten minutes ahead
        {R"("2025-03-14T09:36:53Z")", 10, 2},
        {"1741945013", 10, 2},  // the same instant as seconds since 1970
        {R"("in a while")", 29, 1},
        {R"("in a while")", 30, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expires + " after " + std::to_string(c.minutesLater) + " minutes");
        // Each case starts from an empty cache at t0, and before holds the running count, since
        // SetUp is not rerun here.
        provider.accessTokens().clear();
        clock = t0;
        const std::size_t before = sessionRequests();
        // expires is inserted as raw JSON, so the same reply template tests both quoted text and a
        // bare number.
        server.reply(sessionPath, Reply{.body = R"({"accessToken": "tok-a", "expires": )" + c.expires + "}"});
        provider.fetchSnapshot(test::storedSessionOf(ProviderID::openai, store), {});
        clock = t0.addingTimeInterval(c.minutesLater * 60);
        provider.fetchSnapshot(test::storedSessionOf(ProviderID::openai, store), {});
        EXPECT_EQ(sessionRequests() - before, c.expectedSessionRequests);
        EXPECT_EQ(server.requests(mePath).back().header("Authorization"), "Bearer tok-a");
    }
}

// None of these session bodies yields a usable token: an empty accessToken, a null user and a JSON
// null. The refresh still succeeds on cookies alone, nothing is cached, and so each of the three
// refreshes asks the session again.
TEST_F(OpenAIProviderTest, WithoutATokenTheBackendGetsCookiesOnly) {
    for (const std::string& sessionBody : {std::string(R"({"accessToken": "", "expires": "2025-04-13T09:26:53Z"})"),
                                           std::string(R"({"user": null})"), std::string("null")}) {
        SCOPED_TRACE(sessionBody);
        const std::size_t before = server.requests(mePath).size();
        server.reply(sessionPath, Reply{.body = sessionBody});
        const ProviderSnapshot s = provider.fetchSnapshot(test::storedSessionOf(ProviderID::openai, store), {});
        EXPECT_EQ(s.plan, "Plus");
        EXPECT_EQ(provider.accessTokens().cached(t0), std::nullopt);  // nothing cached
        for (const std::string& path : backendPaths) {
            const RecordedRequest r = server.requests(path).back();
            EXPECT_FALSE(r.header("Authorization")) << path;
            EXPECT_EQ(r.header("Cookie"), "__Secure-next-auth.session-token=sess-cookie");
            EXPECT_EQ(r.header("Origin"), server.url());
        }
        EXPECT_EQ(server.requests(mePath).size(), before + 1);
    }
    EXPECT_EQ(sessionRequests(), 3u);  // each refresh asked again
}

// Each case resets the replies with SetUp and changes one or two. An anonymous user or a guest
// account gives the not-signed-in text even with the other answers intact. A backend 401 gives the
// expired-session text even when its body is HTML.
TEST_F(OpenAIProviderTest, NotSignedInGates) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string expectedText;
    };
    const std::vector<Case> cases{
        {"anonymous user, everything else fine", [&] { server.serveFixture(mePath, "openai/me_anonymous.json"); },
         notSignedIn},
        {"signed out: no session, anonymous user",
         [&] {
             server.reply(sessionPath, Reply{.status = 401, .body = "{}"});
             server.serveFixture(mePath, "openai/me_anonymous.json");
         },
         notSignedIn},
        {"guest account", [&] { server.serveFixture(checkPath, "openai/accounts_check_guest.json"); }, notSignedIn},
        {"signed out: backend refuses",
         [&] {
             server.reply(sessionPath, Reply{.status = 500});
             server.reply(mePath, Reply{.status = 401, .body = "<html><body>Unauthorized</body></html>"});
         },
         "Session expired — click Connect to sign in again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange();
        const ProviderError error = errorFromFetch();
        EXPECT_TRUE(error.isAuthRequired());
        EXPECT_EQ(error.errorDescription(), c.expectedText);
    }
}

// A stale token is cached, and the rejecting path answers 401 once, then its fixture. Exactly one
// new token is bought and that path is asked twice, first with the stale token, then with the
// fresh one, which replaces it in the cache.
TEST_F(OpenAIProviderTest, RejectedCachedTokenIsReplacedOnce) {
    for (const std::string& rejecting : {mePath, usagePath}) {
        SCOPED_TRACE(rejecting);
        SetUp();
        provider.accessTokens().store("tok-stale", std::nullopt, t0);
        const std::size_t sessionsBefore = sessionRequests();
        const std::size_t rejectingBefore = server.requests(rejecting).size();
        server.replySequence(rejecting,
                             {Reply{.status = 401, .body = "{}"},
                              Reply{.body = test::openAIFixture(rejecting == mePath ? "me.json" : "wham_usage.json")}});

        const ProviderSnapshot s = provider.fetchSnapshot(test::storedSessionOf(ProviderID::openai, store), {});
        EXPECT_EQ(s.windows.size(), 5u);
        EXPECT_EQ(sessionRequests() - sessionsBefore, 1u);
        const auto requests = server.requests(rejecting);
        ASSERT_EQ(requests.size() - rejectingBefore, 2u);
        EXPECT_EQ(requests[rejectingBefore].header("Authorization"), "Bearer tok-stale");
        EXPECT_EQ(requests[rejectingBefore + 1].header("Authorization"), "Bearer tok-fresh-1");
        EXPECT_EQ(provider.accessTokens().cached(t0), "tok-fresh-1");
    }
}

// The program's wiring: the cookie store tells the adapters of the table when a session
// goes, and the ChatGPT adapter drops the token bought with it before the next refresh.
TEST_F(OpenAIProviderTest, AClearedSessionMakesTheNextRefreshBuyAFreshToken) {
    // This adapter comes from the table, not the fixture's provider, so its token cache starts
    // empty and the counts below start at the first purchase.
    const ProviderTable table =
        makeProviderTable(std::make_shared<HTTPSession>(), ProviderOrigins::allAt(server.url()));
    connectSessionClearing(store, table);
    // The adapter runs on the real clock here: a session that ends far in its future.
    server.reply(sessionPath, Reply{.body = R"({"accessToken": "tok-a", "expires": "2100-01-01T00:00:00Z"})"});
    const UsageProviderBox& openai = *table.at(ProviderID::openai);
    Cookie imported{.name = "__Secure-next-auth.session-token", .value = "sess-imported", .domain = ".chatgpt.com"};

    struct Step {
        std::string what;
        std::function<void()> act;
        std::size_t sessionRequests;
    };
    // The session request counts are cumulative. Clearing other services' sessions keeps the
    // token. Clearing ChatGPT's or replacing it by an import drops the token, so the next refresh
    // buys one.
    const std::vector<Step> steps{
        {"the first refresh buys a token", [] {}, 1},
        {"the next one uses it", [] {}, 1},
        {"other services signed out",
         [&] {
             for (const ProviderID id : {ProviderID::claude, ProviderID::cursor, ProviderID::copilot}) {
                 store.clearSession(id);
             }
         },
         1},
        {"ChatGPT signed out", [&] { store.clearSession(ProviderID::openai); }, 2},
        {"the token bought then is kept", [] {}, 2},
        {"ChatGPT's session replaced by an import",
         [&] { ASSERT_TRUE(store.replaceSession(ProviderID::openai, {imported})); }, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        openai.fetchSnapshot(test::storedSessionOf(ProviderID::openai, store), {});
        EXPECT_EQ(sessionRequests(), step.sessionRequests);
        // The server always hands out tok-a, so only the session count shows whether a token was
        // bought.
        EXPECT_EQ(server.requests(mePath).back().header("Authorization"), "Bearer tok-a");
    }
}

TEST_F(OpenAIProviderTest, FreshTokenRejectedIsTheAnswer) {
    server.reply(mePath, Reply{.status = 401, .body = "{}"});

    // Cached token refused, then the fresh one too: one new session, then give up.
    provider.accessTokens().store("tok-stale", std::nullopt, t0);
    // Both the stale and the fresh token are refused, giving one session request and two me
    // requests before the error.
    EXPECT_EQ(errorFromFetch().errorDescription(), "Session expired — click Connect to sign in again.");
    EXPECT_EQ(sessionRequests(), 1u);
    EXPECT_EQ(server.requests(mePath).size(), 2u);

    // A token straight from the session is not retried.
    provider.accessTokens().clear();
    // A token that was just fetched from the session is not retried, so this adds one session
    // request and one me request.
    EXPECT_TRUE(errorFromFetch().isAuthRequired());
    EXPECT_EQ(sessionRequests(), 2u);
    EXPECT_EQ(server.requests(mePath).size(), 3u);
}

// Failures of the account check or the daily breakdown, whether an error status, a 401, a
// malformed body or null, only drop the data they supply. Plan, cycle end, capabilities and the
// "Monthly" note go, and a "Daily usage unavailable" note is added. Zero session requests shows
// that a 401 here does not trigger a token retry.
TEST_F(OpenAIProviderTest, AccountCheckAndDailyUsageFailuresOnlyLeaveThemOut) {
    struct Case {
        Reply check;
        Reply daily;
    };
    const std::vector<Case> cases{
        {Reply{.status = 500}, Reply{.status = 401, .body = "{}"}},
        {Reply{.body = R"({"accounts": ["not", "a", "map"]})"}, Reply{.body = R"({"data": []})"}},  // malformed bodies
        {Reply{.body = "null"}, Reply{.status = 404}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check.body + " / " + c.daily.body);
        SetUp();
        // A cached token: a 401 from these two must not trigger the token retry.
        provider.accessTokens().store("tok-cached", std::nullopt, t0);
        server.reply(checkPath, c.check);
        server.reply(dailyPath, c.daily);

        const ProviderSnapshot s = provider.fetchSnapshot(test::storedSessionOf(ProviderID::openai, store), {});
        EXPECT_EQ(sessionRequests(), 0u);
        EXPECT_EQ(s.plan, std::nullopt);
        EXPECT_EQ(s.cycleEnd, std::nullopt);
        EXPECT_TRUE(s.capabilities.empty());
        EXPECT_EQ(s.accountLabel, "dana@example.com");
        EXPECT_EQ(s.windows.size(), 5u);
        EXPECT_EQ(s.notes, (std::vector<std::string>{"Shared by Codex & Work", "Daily usage unavailable"}));
        ASSERT_TRUE(s.usageDetails);
        EXPECT_EQ(s.usageDetails->size(), 2u);  // the usage's own sections only
    }
}

// Without usage and daily data, the account part remains and windows are empty. usageDetails is an
// empty vector rather than nullopt, and a note about no numeric allowance is shown instead.
TEST_F(OpenAIProviderTest, NoCodexUsageStillGivesAccountPicture) {
    server.reply(usagePath, Reply{.status = 404});
    server.reply(dailyPath, Reply{.status = 404});
    const ProviderSnapshot s = provider.fetchSnapshot(test::storedSessionOf(ProviderID::openai, store), {});
    EXPECT_EQ(s.plan, "Plus");
    EXPECT_EQ(s.capabilities.size(), 4u);
    EXPECT_TRUE(s.windows.empty());
    // No "Daily usage unavailable": that note is about a missing breakdown of known usage.
    EXPECT_EQ(s.notes, (std::vector<std::string>{"Monthly", "No numeric chat allowance published"}));
    EXPECT_EQ(s.usageDetails, std::vector<UsageSection>{});
    EXPECT_EQ(server.requests(usagePath).size(), 1u);  // a 404 is not retried
}

// Errors from me or usage end the refresh with a specific error: a 5xx becomes serverError, a body
// of the wrong shape becomes parseFailed naming the endpoint, 429 with Retry-After 3 becomes
// rateLimited(3), and other statuses become httpError.
TEST_F(OpenAIProviderTest, MandatoryFailuresEndTheRefresh) {
    struct Case {
        std::string path;
        Reply reply;
        ProviderError expected;
    };
    const std::vector<Case> cases{
        {mePath, Reply{.status = 503}, ProviderError::serverError(503)},
        {mePath, Reply{.body = R"({"id": 5})"}, ProviderError::parseFailed("ChatGPT response format changed (me).")},
        {usagePath, Reply{.body = R"({"plan_type": "plus"})"},
         ProviderError::parseFailed("ChatGPT response format changed (wham_usage).")},
        {usagePath, Reply{.status = 429, .headers = {{"Retry-After", "3"}}}, ProviderError::rateLimited(3)},
        {usagePath, Reply{.status = 402}, ProviderError::httpError(402)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.reply.status));
        // Restores every fixture reply so only this case's path misbehaves.
        SetUp();
        server.reply(c.path, c.reply);
        EXPECT_EQ(errorFromFetch(), c.expected);
    }
}

// Every backend path is told never to answer, so the refresh can end only through the stop token.
TEST_F(OpenAIProviderTest, StopEndsTheRefreshWithTheFourRequestsInFlight) {
    for (const std::string& path : backendPaths) server.reply(path, Reply{.neverAnswer = true});
    std::stop_source stop;
    std::exception_ptr outcome;
    // An exception cannot cross threads, so the worker stores it in outcome and it is rethrown
    // after join.
    std::thread worker([&] {
        try {
            provider.fetchSnapshot(test::storedSessionOf(ProviderID::openai, store), stop.get_token());
        } catch (...) {
            outcome = std::current_exception();
        }
    });
    // All four must be waiting at the server at once: they were sent in parallel.
    std::size_t arrived = 0;
    // Polls up to 2000 times, 5 ms apart, about 10 seconds, until each path has received its
    // request.
    for (int i = 0; i < 2000 && arrived < backendPaths.size(); ++i) {
        arrived = 0;
        for (const std::string& path : backendPaths) arrived += server.requests(path).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(arrived, backendPaths.size());
    // Stop is requested only after all four have arrived, so cancellation has to end requests
    // already in flight.
    stop.request_stop();
    worker.join();
    ASSERT_TRUE(outcome);
    EXPECT_THROW(std::rethrow_exception(outcome), CancellationError);
}

}  // namespace
}  // namespace tallyglass
