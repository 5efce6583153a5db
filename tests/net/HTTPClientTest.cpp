#include "net/HTTPClient.h"

#include "auth/BrowserIdentity.h"
#include "auth/CookieStore.h"
#include "auth/MemoryCookieJar.h"
#include "model/CancellationError.h"
#include "model/DateTexts.h"
#include "net/HTTPSession.h"
#include "net/InterruptibleSleep.h"
#include "net/RawCapture.h"
#include "net/ServiceMessage.h"
#include "support/LoopbackServer.h"
#include "support/ProviderErrorFrom.h"
#include "support/TestDataHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

namespace tallyglass {
namespace {

using test::closedLoopbackPort;
using test::LoopbackServer;
using test::Reply;
using namespace std::chrono_literals;

constexpr std::size_t mebibyte = 1024 * 1024;
const std::string sessionExpired = "Session expired — click Connect to sign in again.";

std::optional<std::string> readCapture(ProviderID provider, const std::string& name) {
    std::ifstream file(RawCapture::dir() / RawCapture::fileName(provider, name), std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

using test::providerErrorFrom;

class HTTPClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::testDataHome();
        std::filesystem::remove_all(RawCapture::dir());
    }

    // A client whose retry pauses are recorded instead of slept.
    HTTPClient client(ProviderID provider = ProviderID::claude, int maxAttempts = 3) {
        HTTPClient c{.provider = provider,
                     .style = {DecodingStyle::Keys::asWritten, DecodingStyle::Dates::flexibleISO8601},
                     .maxAttempts = maxAttempts,
                     .session = session};
        c.wait = [this](double seconds, std::stop_token) { waits.push_back(seconds); };
        return c;
    }

    Endpoint endpoint(const std::string& path, const std::string& captureName = "usage") const {
        return Endpoint{.url = server.url(path), .captureName = captureName};
    }

    void expectExponentialWaits(std::size_t count) const {
        ASSERT_EQ(waits.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const double base = std::min(double(1 << i), 8.0);
            EXPECT_GE(waits[i], base) << "wait " << i;
            EXPECT_LE(waits[i], base + 0.4) << "wait " << i;
        }
    }

    LoopbackServer server;
    std::vector<double> waits;
    // One session for the fixture's clients, as the program has one for its adapters.
    std::shared_ptr<HTTPSession> session = std::make_shared<HTTPSession>();
};

// --- status mapping and retries ---

TEST_F(HTTPClientTest, MapsEveryNonSuccessStatusAndRetriesOnlyTransientOnes) {
    const std::string userFacing =
        R"({"error":{"message":"Your organization has been disabled","details":{"error_visibility":"user_facing"}}})";
    const std::string internal =
        R"({"error":{"message":"Your organization has been disabled","details":{"error_visibility":"internal"}}})";
    const std::string emptyMessage = R"({"error":{"message":"","details":{"error_visibility":"user_facing"}}})";

    struct Case {
        std::string name;
        ProviderID provider;
        Reply reply;
        ProviderError expected;
        std::size_t requests;
        std::optional<std::vector<double>> exactWaits;  // none: exponential back-off
    };
    const std::vector<Case> cases = {
        {"401 without a message",
         ProviderID::claude,
         {.status = 401},
         ProviderError::authRequired(sessionExpired),
         1,
         std::vector<double>{}},
        {"401 with the service's message",
         ProviderID::claude,
         {.status = 401,
          .body = R"({"type":"error","error":{"type":"authentication_error","message":"OAuth token has expired"}})"},
         ProviderError::authRequired("OAuth token has expired — click Connect to sign in again."),
         1,
         std::vector<double>{}},
        // Claude's answer for a session that ended.
        {"403 about the sign-in",
         ProviderID::claude,
         {.status = 403,
          .body = R"({"type":"error","error":{"type":"permission_error","message":"Invalid authorization",)"
                  R"("details":{"error_visibility":"user_facing","error_code":"account_session_invalid"}}})"},
         ProviderError::authRequired("Invalid authorization — click Connect to sign in again."),
         1,
         std::vector<double>{}},
        {"403 whose error code speaks of the sign-in",
         ProviderID::openai,
         {.status = 403, .body = R"({"detail":{"code":"token_expired","message":"Please try again later."}})"},
         ProviderError::authRequired("Please try again later. — click Connect to sign in again."),
         1,
         std::vector<double>{}},
        // Signing in again would not help: the service's words, not a refused sign-in.
        {"403 with a user-facing message not about the sign-in",
         ProviderID::claude,
         {.status = 403, .body = userFacing},
         ProviderError::httpError(403, "Your organization has been disabled"),
         1,
         std::vector<double>{}},
        {"403 with an internal message not about the sign-in",
         ProviderID::claude,
         {.status = 403, .body = internal},
         ProviderError::httpError(403, "Your organization has been disabled"),
         1,
         std::vector<double>{}},
        {"403 from GitHub for a disabled seat",
         ProviderID::copilot,
         {.status = 403,
          .body =
              R"({"message":"Copilot is disabled for your organization.","documentation_url":"https://docs.github.com"})"},
         ProviderError::httpError(403, "Copilot is disabled for your organization."),
         1,
         std::vector<double>{}},
        {"403 with an empty message",
         ProviderID::claude,
         {.status = 403, .body = emptyMessage},
         ProviderError::authRequired(sessionExpired),
         1,
         std::vector<double>{}},
        {"403 with an error code only",
         ProviderID::cursor,
         {.status = 403, .body = R"({"error":"not_allowed"})"},
         ProviderError::authRequired(sessionExpired),
         1,
         std::vector<double>{}},
        {"403 with the bare status phrase",
         ProviderID::cursor,
         {.status = 403, .body = "Forbidden", .contentType = "text/plain"},
         ProviderError::authRequired(sessionExpired),
         1,
         std::vector<double>{}},
        {"403 with an HTML page",
         ProviderID::claude,
         {.status = 403, .body = "<html>Just a moment...</html>", .contentType = "text/html"},
         ProviderError::authRequired(sessionExpired),
         1,
         std::vector<double>{}},
        {"400 with a readable message",
         ProviderID::openai,
         {.status = 400, .body = R"({"detail":"Unsupported workspace for this request."})"},
         ProviderError::httpError(400, "Unsupported workspace for this request."),
         1,
         std::vector<double>{}},
        {"400 with a plain-text message",
         ProviderID::cursor,
         {.status = 400, .body = "team id is required\n", .contentType = "text/plain"},
         ProviderError::httpError(400, "team id is required"),
         1,
         std::vector<double>{}},
        {"400 without one",
         ProviderID::claude,
         {.status = 400, .body = "{}"},
         ProviderError::httpError(400),
         1,
         std::vector<double>{}},
        {"404 for Cursor",
         ProviderID::cursor,
         {.status = 404, .body = "{}"},
         ProviderError::notEntitled("Cursor has no usage data for this account."),
         1,
         std::vector<double>{}},
        {"418", ProviderID::claude, {.status = 418}, ProviderError::httpError(418), 1, std::vector<double>{}},
        {"302 without a Location",
         ProviderID::claude,
         {.status = 302},
         ProviderError::httpError(302),
         1,
         std::vector<double>{}},
        {"502", ProviderID::claude, {.status = 502}, ProviderError::serverError(502), 3, std::nullopt},
        {"429 with Retry-After 7",
         ProviderID::claude,
         {.status = 429, .headers = {{"Retry-After", "7"}}},
         ProviderError::rateLimited(7.0),
         3,
         std::vector<double>{7, 7}},
        {"429 with a date",
         ProviderID::claude,
         {.status = 429, .headers = {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}},
         ProviderError::rateLimited(std::nullopt),
         3,
         std::nullopt},
        {"429 without Retry-After",
         ProviderID::claude,
         {.status = 429},
         ProviderError::rateLimited(std::nullopt),
         3,
         std::nullopt},
        // A server saying "inf" must not stall the refresh forever.
        {"429 with Retry-After inf",
         ProviderID::claude,
         {.status = 429, .headers = {{"Retry-After", "inf"}}},
         ProviderError::rateLimited(std::nullopt),
         3,
         std::nullopt},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer fresh;
        fresh.reply("/usage", c.reply);
        waits.clear();
        const ProviderError error = providerErrorFrom([&] {
            client(c.provider).fetchData({.url = fresh.url("/usage"), .captureName = "usage"}, RequestAuth::cookies());
        });
        EXPECT_EQ(error, c.expected) << error.errorDescription();
        EXPECT_EQ(fresh.requests().size(), c.requests);
        if (c.exactWaits) {
            EXPECT_EQ(waits, *c.exactWaits);
        } else {
            expectExponentialWaits(2);
        }
        EXPECT_EQ(readCapture(c.provider, "HTTP" + std::to_string(c.reply.status) + "-usage"), c.reply.body);
    }
}

TEST_F(HTTPClientTest, RetryAfterIsReadAsAFiniteNonNegativeNumberOfSeconds) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"7", 7.0},
        {" 1.5 ", 1.5},
        {"0", 0.0},
        {"120", 120.0},
        {"", std::nullopt},
        {"7s", std::nullopt},
        {"-3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
        {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
    };
    for (const auto& [header, expected] : cases) {
        EXPECT_EQ(HTTPClient::retryAfterSeconds(header), expected) << "'" << header << "'";
    }
}

// One header must not hang a status-bar script for a day.
TEST_F(HTTPClientTest, ARetryAfterOverTheCeilingIsNotWaitedForButNamedInTheText) {
    struct Case {
        std::string header;
        std::size_t requests;
        std::vector<double> waits;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"900", 3, {900, 900}, "Rate limited \u2014 backing off."},
        {"901", 1, {}, "Rate limited \u2014 the service asks to wait about 16 minutes."},
        {"100000", 1, {}, "Rate limited \u2014 the service asks to wait about 28 hours."},
        {"1e300", 1, {}, "Rate limited \u2014 the service asks to wait more than a year."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        LoopbackServer fresh;
        fresh.reply("/usage", {.status = 429, .headers = {{"Retry-After", c.header}}});
        waits.clear();
        const ProviderError error = providerErrorFrom(
            [&] { client().fetchData({.url = fresh.url("/usage"), .captureName = "usage"}, RequestAuth::cookies()); });
        EXPECT_EQ(error.kind(), ProviderError::Kind::rateLimited);
        EXPECT_EQ(error.errorDescription(), c.text);
        EXPECT_EQ(fresh.requests().size(), c.requests);
        EXPECT_EQ(waits, c.waits);
    }
}

// A service's own message is shown in the card and printed by --refresh.
TEST_F(HTTPClientTest, AServicesMessageIsBoundedCleanedAndRedacted) {
    const auto body = [](const std::string& message) {
        return nlohmann::json{{"error", {{"message", message}}}}.dump();
    };
    const std::string suffix = " \u2014 click Connect to sign in again.";
    EXPECT_EQ(HTTPClient::refusalMessage(body("Disabled\x1b[2J\r\nclaude: ok 100% left")),
              "Disabled[2J  claude: ok 100% left" + suffix);
    EXPECT_EQ(HTTPClient::refusalMessage(body("\x1b\x07")), std::nullopt) << "nothing left to show";

    const std::optional<std::string> huge = HTTPClient::refusalMessage(body([] {
        std::string words;
        for (int i = 0; i < 60'000; ++i) words += "word ";
        return words;
    }()));
    ASSERT_TRUE(huge);
    EXPECT_TRUE(huge->ends_with(suffix));
    std::size_t characters = 0;
    for (const char c : *huge) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_EQ(characters, ServiceMessage::maxLength + 34);

    // A message that echoes the credential keeps it out of the banner, as captures do.
    const std::string token = "tok-from-keyring-5a1b2c3d";
    server.reply("/echo", {.status = 400, .body = body("you sent " + token + ", which is not valid for this plan")});
    const ProviderError error =
        providerErrorFrom([&] { client(ProviderID::copilot).fetchData(endpoint("/echo"), RequestAuth::token(token)); });
    EXPECT_EQ(error.errorDescription(), "you sent [redacted], which is not valid for this plan");
    EXPECT_FALSE(error.isAuthRequired());
}

// The request's own credentials, echoed back in an error page, stay out of the capture.
TEST_F(HTTPClientTest, ACaptureNeverKeepsTheCredentialsTheRequestCarried) {
    const std::string cookieValue = "opaque-session-4f2c9e71";
    const std::string token = "tok-from-keyring-5a1b2c3d";
    auto jar = std::make_shared<MemoryCookieJar>();
    CookieStore store(test::testDataHome() / "echo-cookies" / "cookies.txt", jar);
    jar->setCookie(Cookie{.name = "session", .value = cookieValue, .domain = "127.0.0.1"});
    store.syncToSharedStorage();
    server.reply("/echo-cookie",
                 {.status = 400, .body = "you sent session=" + cookieValue, .contentType = "text/plain"});
    server.reply("/echo-token", {.status = 200, .body = "<p>token " + token + "</p>", .contentType = "text/html"});

    HTTPClient c = client(ProviderID::claude, 1);
    c.cookies = &store;
    (void)providerErrorFrom([&] { c.fetchData(endpoint("/echo-cookie", "cookie"), RequestAuth::cookies()); });
    (void)providerErrorFrom(
        [&] { c.fetch<nlohmann::json>(endpoint("/echo-token", "token"), RequestAuth::token(token)); });

    EXPECT_EQ(readCapture(ProviderID::claude, "HTTP400-cookie"), "you sent session=[redacted]");
    EXPECT_EQ(readCapture(ProviderID::claude, "token"), "<p>[redacted]</p>") << "the whole Authorization value";
}

// The Cursor editor's sign-in goes out as the cookie "<user>%3A%3A<token>"; a 401 page may
// echo it decoded, re-encoded or the token alone, in text or JSON. None of it is kept.
TEST_F(HTTPClientTest, ACaptureKeepsNoFormOfASentCredential) {
    const std::string user = "user_01JFIXTURE7Q";
    // An opaque token has no shape to catch: only its registered forms give it away. A
    // JSON Web Token is caught by its shape too.
    const std::vector<std::string> tokens = {
        "opaqueSessionToken-5b2c41e9d7",
        "eyJhbGciOiJSUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJhdXRoMHx1c2VyXzAxIn0.c2lnbmF0dXJl",
    };
    for (const std::string& token : tokens) {
        SCOPED_TRACE(token);
        std::filesystem::remove_all(RawCapture::dir());
        const std::string sent = user + "%3A%3A" + token;
        const std::string echoes = "sent " + sent + " | decoded " + user + "::" + token + " | lower " + user +
                                   "%3a%3a" + token + " | bare " + token;
        server.reply("/text", {.status = 401, .body = echoes, .contentType = "text/plain"});
        server.reply("/json", {.status = 401,
                               .body = nlohmann::json({{"error", echoes}, {user + "::" + token, true}}).dump(),
                               .contentType = "application/json"});
        const auto cookies = std::make_shared<const std::vector<Cookie>>(
            std::vector<Cookie>{{.name = "WorkosCursorSessionToken", .value = sent, .domain = "127.0.0.1"}});
        const RequestAuth auth = RequestAuth::session(cookies, "Cursor/1.0", true);
        HTTPClient c = client(ProviderID::cursor, 1);
        (void)providerErrorFrom([&] { c.fetchData(endpoint("/text", "text"), auth); });
        (void)providerErrorFrom([&] { c.fetchData(endpoint("/json", "json"), auth); });

        int captures = 0;
        for (const auto& entry : std::filesystem::directory_iterator(RawCapture::dir())) {
            std::ifstream file(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            ++captures;
            EXPECT_EQ(text.str().find(token), std::string::npos) << entry.path() << ": " << text.str();
            EXPECT_NE(text.str().find("bare [redacted]"), std::string::npos) << text.str();
        }
        EXPECT_EQ(captures, 2);
    }
}

TEST_F(HTTPClientTest, ATransientFailureThenSuccessReturnsTheBodyAndKeepsTheCapture) {
    server.replySequence("/usage", {{.status = 503, .body = "busy"}, {.status = 200, .body = R"({"ok":true})"}});
    EXPECT_EQ(client().fetchData(endpoint("/usage"), RequestAuth::cookies()), R"({"ok":true})");
    EXPECT_EQ(server.requests().size(), 2u);
    expectExponentialWaits(1);
    EXPECT_EQ(readCapture(ProviderID::claude, "HTTP503-usage"), "busy");
}

TEST_F(HTTPClientTest, BackOffDoublesUpToEightSeconds) {
    server.reply("/usage", {.status = 500});
    const ProviderError error =
        providerErrorFrom([&] { client(ProviderID::claude, 6).fetchData(endpoint("/usage"), RequestAuth::cookies()); });
    EXPECT_EQ(error, ProviderError::serverError(500));
    ASSERT_EQ(waits.size(), 5u);
    const double bases[] = {1, 2, 4, 8, 8};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        EXPECT_GE(waits[i], bases[i]);
        EXPECT_LE(waits[i], bases[i] + 0.4);
    }
}

TEST_F(HTTPClientTest, ZeroMaxAttemptsStillMakesOneAttempt) {
    server.reply("/usage", {.status = 502});
    EXPECT_EQ(
        providerErrorFrom([&] { client(ProviderID::claude, 0).fetchData(endpoint("/usage"), RequestAuth::cookies()); }),
        ProviderError::serverError(502));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(waits.empty());
}

TEST_F(HTTPClientTest, EmptyAndNoContentResponsesMeanAnEmptySession) {
    const std::vector<Reply> replies = {{.status = 200, .body = ""}, {.status = 204, .body = "{}"}};
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.status);
        LoopbackServer fresh;
        fresh.reply("/session", reply);
        std::filesystem::remove_all(RawCapture::dir());
        const ProviderError error = providerErrorFrom([&] {
            client(ProviderID::openai)
                .fetchData({.url = fresh.url("/session"), .captureName = "auth_session"}, RequestAuth::cookies());
        });
        EXPECT_EQ(error, ProviderError::authRequired("ChatGPT returned an empty session — click Connect to sign in."));
        EXPECT_TRUE(error.isAuthRequired());
        EXPECT_EQ(fresh.requests().size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(RawCapture::dir() / "openai-EMPTY-auth_session.json"));
    }
}

// --- the request as the server sees it ---

TEST_F(HTTPClientTest, SendsBrowserHeadersEndpointOverridesAndTheToken) {
    server.reply("/user", {.body = "{}"});
    Endpoint e = endpoint("/user", "copilot_user");
    e.headers = {{"accept", "application/vnd.github+json"}, {"X-GitHub-Api-Version", "2022-11-28"}};
    client(ProviderID::copilot).fetchData(e, RequestAuth::token("ghp_secret"));

    const auto requests = server.requests("/user");
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.headerCount("Accept"), 1u);
    EXPECT_EQ(request.header("Accept"), "application/vnd.github+json");
    EXPECT_EQ(request.header("User-Agent"), std::string(userAgent));
    EXPECT_EQ(request.header("X-GitHub-Api-Version"), "2022-11-28");
    EXPECT_EQ(request.header("Authorization"), "token ghp_secret");
    EXPECT_FALSE(request.header("Cookie"));
}

TEST_F(HTTPClientTest, PostsTheBodyAsIs) {
    server.reply("/graphql", {.body = "{}"});
    Endpoint e = endpoint("/graphql", "graphql");
    e.method = HTTPMethod::post;
    e.body = R"({"query":"{ me }"})";
    e.headers = {{"Content-Type", "application/json"}};
    client().fetchData(e, RequestAuth::cookies());
    const auto requests = server.requests("/graphql");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, R"({"query":"{ me }"})");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
}

TEST_F(HTTPClientTest, CookieAuthSendsTheSharedStoragesCookiesForTheURL) {
    auto jar = std::make_shared<MemoryCookieJar>();
    CookieStore store(test::testDataHome() / "client-cookies" / "cookies.txt", jar);
    store.syncToSharedStorage();
    server.reply("/api", {.body = "{}"});
    HTTPClient cookieClient = client();
    cookieClient.cookies = &store;

    Endpoint e = endpoint("/api", "me");
    // An endpoint's own Authorization (the ChatGPT bearer) travels beside the cookies.
    e.headers = {{"Authorization", "Bearer at-1"}};
    cookieClient.fetchData(e, RequestAuth::cookies());

    const auto cookie = [](std::string name, std::string value, std::string domain) {
        Cookie c;
        c.name = std::move(name);
        c.value = std::move(value);
        c.domain = std::move(domain);
        return c;
    };
    jar->setCookie(cookie("sessionKey", "sk-1", "127.0.0.1"));
    jar->setCookie(cookie("lastActiveOrg", "org-9", "127.0.0.1"));
    jar->setCookie(cookie("elsewhere", "x", "claude.ai"));
    store.syncToSharedStorage();
    cookieClient.fetchData(e, RequestAuth::cookies());

    const auto requests = server.requests("/api");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].header("Cookie")) << "an empty cookie list sends no Cookie header";
    EXPECT_EQ(requests[1].header("Cookie"), "sessionKey=sk-1; lastActiveOrg=org-9");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer at-1");
}

TEST_F(HTTPClientTest, QueryItemsReplaceTheURLsQueryAndAreFullyEncoded) {
    server.reply("/search", {.body = "{}"});
    Endpoint e = endpoint("/search?old=1", "search");
    e.query = {{"q", "a b&c=d+é#"}, {"flag", std::nullopt}, {"day", "2025-03-14"}};
    client().fetchData(e, RequestAuth::cookies());
    client().fetchData(endpoint("/search?keep=1", "search"), RequestAuth::cookies());

    const auto requests = server.requests("/search");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/search?q=a%20b%26c%3Dd%2B%C3%A9%23&flag&day=2025-03-14");
    EXPECT_EQ(requests[1].target, "/search?keep=1");
}

TEST_F(HTTPClientTest, UnusableURLsAndHeaderLineBreaksAreInvalidAndNeverSent) {
    std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"relative URL", [&] { client().fetchData({.url = "/usage", .captureName = "x"}, RequestAuth::cookies()); }},
        {"not a URL", [&] { client().fetchData({.url = "not a url", .captureName = "x"}, RequestAuth::cookies()); }},
        {"other scheme",
         [&] { client().fetchData({.url = "ftp://127.0.0.1/x", .captureName = "x"}, RequestAuth::cookies()); }},
        {"header injection",
         [&] {
             Endpoint e = endpoint("/usage");
             e.headers = {{"X-Note", "a\r\nX-Evil: 1"}};
             client().fetchData(e, RequestAuth::cookies());
         }},
        {"token with a newline",
         [&] { client().fetchData(endpoint("/usage"), RequestAuth::token("ghp_x\nX-Evil: 1")); }},
    };
    for (auto& [name, run] : cases) {
        EXPECT_EQ(providerErrorFrom(run), ProviderError::invalidResponse()) << name;
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(waits.empty());
}

TEST_F(HTTPClientTest, CredentialsDoNotFollowARedirectToAnotherOrigin) {
    LoopbackServer other;
    other.reply("/landing", {.body = R"({"where":"other"})"});
    server.reply("/away", {.status = 302, .headers = {{"Location", other.url("/landing")}}});
    server.reply("/here", {.status = 302, .headers = {{"Location", "/home"}}});
    server.reply("/home", {.body = R"({"where":"home"})"});

    // A web session follows a redirect as a browser would, its cookies left behind.
    Endpoint away = endpoint("/away");
    away.headers = {{"Cookie", "sessionKey=sk-1"}};
    EXPECT_EQ(client().fetchData(away, RequestAuth::cookies()), R"({"where":"other"})");
    ASSERT_EQ(server.requests("/away").size(), 1u);
    EXPECT_EQ(server.requests("/away")[0].header("Cookie"), "sessionKey=sk-1");
    const auto landed = other.requests("/landing");
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_FALSE(landed[0].header("Authorization"));
    EXPECT_FALSE(landed[0].header("Cookie"));
    EXPECT_EQ(landed[0].header("User-Agent"), std::string(userAgent));

    // A token does not leave its origin at all: the redirect is the answer, and the other
    // origin hears nothing (not even the headers that travel with the token).
    const ProviderError refused = providerErrorFrom([&] {
        client().fetchData(endpoint("/away"), RequestAuth::bearer("tok_secret", {{"ChatGPT-Account-Id", "acct"}}));
    });
    EXPECT_EQ(refused.kind(), ProviderError::Kind::httpError);
    EXPECT_EQ(refused.status(), 302);
    EXPECT_EQ(refused.errorDescription(), "Claude redirected to 127.0.0.1, which was refused (HTTP 302).");
    EXPECT_EQ(other.requests("/landing").size(), 1u);

    EXPECT_EQ(client().fetchData(endpoint("/here"), RequestAuth::token("ghp_secret")), R"({"where":"home"})");
    const auto home = server.requests("/home");
    ASSERT_EQ(home.size(), 1u);
    EXPECT_EQ(home[0].header("Authorization"), "token ghp_secret");
}

TEST_F(HTTPClientTest, RedirectsStayOnTheWebAndEndAfterFive) {
    server.reply("/ftp", {.status = 302, .headers = {{"Location", "ftp://127.0.0.1/x"}}});
    server.reply("/loop", {.status = 302, .headers = {{"Location", "/loop"}}});

    const ProviderError ftp = providerErrorFrom([&] { client().fetchData(endpoint("/ftp"), RequestAuth::cookies()); });
    EXPECT_EQ(ftp.kind(), ProviderError::Kind::network);
    EXPECT_NE(ftp.detail().find("ftp"), std::string::npos) << ftp.detail();

    const ProviderError loop =
        providerErrorFrom([&] { client().fetchData(endpoint("/loop"), RequestAuth::cookies()); });
    EXPECT_EQ(loop.kind(), ProviderError::Kind::network);
    EXPECT_EQ(server.requests("/loop").size(), 6u) << "the request and five redirects";
    EXPECT_TRUE(waits.empty()) << "neither failure is retried";
}

// The loopback servers speak plain http, so the https side is checked on the options
// the transfer gets; the http rows above show those options in use.
TEST_F(HTTPClientTest, RedirectsFromHTTPSNeverDowngrade) {
    EXPECT_STREQ(HTTPSession::redirectProtocols("https://claude.ai/api/organizations"), "https");
    EXPECT_STREQ(HTTPSession::redirectProtocols("HTTPS://claude.ai/"), "https");
    EXPECT_STREQ(HTTPSession::redirectProtocols("http://127.0.0.1:8080/usage"), "http,https");
}

TEST_F(HTTPClientTest, ParallelRequestsShareTheSessionSafely) {
    server.reply("/a", {.body = R"({"a":1})"});
    server.reply("/b", {.body = R"({"b":2})"});
    const HTTPClient c = client();
    std::atomic<int> wrong = 0;
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < 6; ++t) {
            workers.emplace_back([&, t] {
                const bool a = t % 2 == 0;
                for (int i = 0; i < 10; ++i) {
                    const std::string body = c.fetchData(endpoint(a ? "/a" : "/b"), RequestAuth::cookies());
                    if (body != (a ? R"({"a":1})" : R"({"b":2})")) ++wrong;
                }
            });
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(server.requests().size(), 60u);
}

// --- transport failures ---

TEST_F(HTTPClientTest, TransportErrorsAreRetriedOnlyWhenTransient) {
    const std::vector<std::pair<CURLcode, bool>> cases = {
        {CURLE_OPERATION_TIMEDOUT, true},
        {CURLE_COULDNT_RESOLVE_HOST, true},
        {CURLE_COULDNT_RESOLVE_PROXY, true},
        {CURLE_COULDNT_CONNECT, true},
        {CURLE_RECV_ERROR, true},
        {CURLE_SEND_ERROR, true},
        {CURLE_GOT_NOTHING, true},
        {CURLE_PARTIAL_FILE, true},
        {CURLE_HTTP2, true},
        {CURLE_HTTP2_STREAM, true},
        {CURLE_PEER_FAILED_VERIFICATION, false},
        {CURLE_SSL_CONNECT_ERROR, false},
        {CURLE_SSL_CERTPROBLEM, false},
        {CURLE_SSL_CACERT_BADFILE, false},
        {CURLE_ABORTED_BY_CALLBACK, false},
        {CURLE_TOO_MANY_REDIRECTS, false},
        {CURLE_FILESIZE_EXCEEDED, false},
        {CURLE_UNSUPPORTED_PROTOCOL, false},
    };
    for (const auto& [code, retryable] : cases) {
        EXPECT_EQ(HTTPClient::isRetryable(TransportError(code, "x")), retryable) << curl_easy_strerror(code);
    }
}

TEST_F(HTTPClientTest, AClosedPortIsRetriedThenReportedPlainlyWithCurlsTextAsDetail) {
    const std::string url = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/usage";
    const ProviderError error =
        providerErrorFrom([&] { client().fetchData({.url = url, .captureName = "usage"}, RequestAuth::cookies()); });
    EXPECT_EQ(error.kind(), ProviderError::Kind::network);
    EXPECT_EQ(error.errorDescription(), "Can't reach 127.0.0.1 \u2014 check your connection.");
    EXPECT_NE(error.detail().find("127.0.0.1 port"), std::string::npos) << error.detail();
    expectExponentialWaits(2);
}

TEST_F(HTTPClientTest, AnUnresolvableHostIsANetworkFailure) {
    const ProviderError error = providerErrorFrom([&] {
        client(ProviderID::claude, 2)
            .fetchData({.url = "https://tallyglass-test.invalid/api", .captureName = "x"}, RequestAuth::cookies());
    });
    EXPECT_EQ(error.kind(), ProviderError::Kind::network);
    EXPECT_EQ(error.errorDescription(), "Can't reach tallyglass-test.invalid \u2014 check your connection.");
    EXPECT_NE(error.detail().find("resolve"), std::string::npos) << error.detail();
    expectExponentialWaits(1);
}

TEST_F(HTTPClientTest, AServerThatNeverAnswersTimesOut) {
    server.reply("/usage", {.neverAnswer = true});
    HTTPClient c = client(ProviderID::claude, 2);
    c.limits = {.connectTimeout = 1s, .idleTimeout = 1s, .totalTimeout = 1s};
    const ProviderError error = providerErrorFrom([&] { c.fetchData(endpoint("/usage"), RequestAuth::cookies()); });
    EXPECT_EQ(error.kind(), ProviderError::Kind::network);
    EXPECT_EQ(error.errorDescription(), "127.0.0.1 took too long to answer.");
    EXPECT_NE(error.detail().find("timed out"), std::string::npos) << error.detail();
    EXPECT_EQ(server.requests().size(), 2u);
    expectExponentialWaits(1);
}

TEST_F(HTTPClientTest, BodiesOverEightMebibytesAreRefusedWithoutRetrying) {
    const std::vector<std::pair<std::string, Reply>> cases = {
        {"with a length", {.body = std::string(8 * mebibyte + 1, 'x'), .contentType = "application/octet-stream"}},
        {"streamed", {.streamedBytes = 16 * mebibyte}},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        LoopbackServer fresh;
        fresh.reply("/big", reply);
        const ProviderError error = providerErrorFrom(
            [&] { client().fetchData({.url = fresh.url("/big"), .captureName = "big"}, RequestAuth::cookies()); });
        EXPECT_EQ(error, ProviderError::network("The response was larger than 8 MiB."));
        EXPECT_EQ(fresh.requests().size(), 1u);
    }

    server.reply("/exact", {.body = std::string(8 * mebibyte, 'x')});
    EXPECT_EQ(client().fetchData(endpoint("/exact"), RequestAuth::cookies()).size(), 8 * mebibyte);
}

// A credential no server would take (a tool file holding a megabyte "token") is said to be
// unusable, and never sent: a server drops such a request without a word, which would read
// as a network that is down.
TEST_F(HTTPClientTest, OversizeCredentialsAreRefusedBeforeAnyRequest) {
    server.reply("/usage", {.body = "{}"});
    const std::string huge(mebibyte, 'a');
    Endpoint withCookies = endpoint("/usage");
    withCookies.headers = {{"Cookie", huge}};
    Endpoint withNote = endpoint("/usage");
    withNote.headers = {{"X-Note", huge}};
    const struct {
        std::string name;
        std::function<void()> run;
        ProviderError error;
    } cases[] = {
        {"a 1 MB token",
         [&] { client(ProviderID::copilot, 3).fetchData(endpoint("/usage"), RequestAuth::token(huge)); },
         ProviderError::authRequired("The sign-in's token is too large to send (1025 KiB) \u2014 sign in again.")},
        {"a 1 MB bearer token",
         [&] { client(ProviderID::claude, 3).fetchData(endpoint("/usage"), RequestAuth::bearer(huge)); },
         ProviderError::authRequired("The sign-in's token is too large to send (1025 KiB) \u2014 sign in again.")},
        {"a 1 MB cookie header", [&] { client(ProviderID::claude, 3).fetchData(withCookies, RequestAuth::cookies()); },
         ProviderError::authRequired("The stored session is too large to send (1024 KiB) \u2014 sign in again.")},
        {"any other header", [&] { client(ProviderID::claude, 3).fetchData(withNote, RequestAuth::cookies()); },
         ProviderError::invalidResponse()},
    };
    for (const auto& c : cases) EXPECT_EQ(providerErrorFrom(c.run), c.error) << c.name;
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(waits.empty());
}

// A one-shot run's session has a deadline: no wait, no transfer goes past it.
TEST_F(HTTPClientTest, ARunWithADeadlineNeverWaitsPastIt) {
    session = std::make_shared<HTTPSession>(std::chrono::steady_clock::now() + 20s);
    DateTexts::setOverrides({"en_US", "UTC"});
    server.reply("/far", {.status = 429, .headers = {{"Retry-After", "900"}}});
    server.replySequence("/near", {{.status = 429, .headers = {{"Retry-After", "2"}}}, {.status = 200, .body = "{}"}});

    const Date before = Date::now();
    const ProviderError far = providerErrorFrom([&] { client().fetchData(endpoint("/far"), RequestAuth::cookies()); });
    EXPECT_EQ(far.kind(), ProviderError::Kind::rateLimited);
    EXPECT_EQ(far.retryAfter(), 900);
    // The time to try again, not a wait: one request, no pause.
    const std::string at = DateTexts::shortTime(before.addingTimeInterval(900));
    const std::string atLater = DateTexts::shortTime(Date::now().addingTimeInterval(900));
    EXPECT_TRUE(far.errorDescription() == "Rate limited \u2014 try again at " + at + "." ||
                far.errorDescription() == "Rate limited \u2014 try again at " + atLater + ".")
        << far.errorDescription();
    EXPECT_EQ(server.requests("/far").size(), 1u);
    EXPECT_TRUE(waits.empty());

    // A wait that ends well within the deadline is still waited.
    EXPECT_EQ(client().fetchData(endpoint("/near"), RequestAuth::cookies()), "{}");
    EXPECT_EQ(waits, std::vector<double>{2});
    DateTexts::setOverrides({});

    // Once the deadline has passed nothing more is sent.
    session = std::make_shared<HTTPSession>(std::chrono::steady_clock::now() - 1s);
    const ProviderError late =
        providerErrorFrom([&] { client().fetchData(endpoint("/near"), RequestAuth::cookies()); });
    EXPECT_EQ(late, ProviderError::network("127.0.0.1 took too long to answer."));
    EXPECT_EQ(server.requests("/near").size(), 2u);
}

// --- cancellation ---// --- cancellation ---

TEST_F(HTTPClientTest, AStopBeforeTheFirstAttemptSendsNothing) {
    server.reply("/usage", {.body = "{}"});
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(client().fetchData(endpoint("/usage"), RequestAuth::cookies(), stop.get_token()), CancellationError);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HTTPClientTest, AStopDuringTheRealBackOffWaitEndsTheFetchPromptly) {
    server.reply("/usage", {.status = 429, .headers = {{"Retry-After", "60"}}});
    HTTPClient c = client();
    // The real monotonic sleep, which says when it begins.
    std::promise<void> waiting;
    std::once_flag began;
    c.wait = [&](double seconds, std::stop_token token) {
        std::call_once(began, [&] { waiting.set_value(); });
        interruptibleSleep(seconds, token);
    };
    std::stop_source stop;
    std::jthread canceller([&] {
        waiting.get_future().wait_for(10s);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(c.fetchData(endpoint("/usage"), RequestAuth::cookies(), stop.get_token()), CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(HTTPClientTest, AStopDuringATransferAbortsItWithoutRetrying) {
    server.reply("/usage", {.neverAnswer = true});
    std::stop_source stop;
    std::jthread canceller([&] {
        // The server holds the request: the transfer is under way.
        server.waitForRequests("/usage", 1);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(client().fetchData(endpoint("/usage"), RequestAuth::cookies(), stop.get_token()), CancellationError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(waits.empty());
}

// --- typed fetch ---

struct Plan {
    std::optional<std::string> name;
    std::optional<Date> renewsAt;

    static Plan decode(const Decoder& d) {
        return {.name = d.optional<std::string>("name"), .renewsAt = d.optional<Date>("renews_at")};
    }
};

TEST_F(HTTPClientTest, FetchDecodesWithTheProvidersStyle) {
    server.reply("/plan", {.body = R"({"name":"Pro","renews_at":"2025-03-14T09:26:53Z"})"});
    server.reply("/nothing", {.body = "null"});

    const Plan plan = client().fetch<Plan>(endpoint("/plan"), RequestAuth::cookies());
    EXPECT_EQ(plan.name, "Pro");
    EXPECT_EQ(plan.renewsAt, Date::fromTimeIntervalSince1970(1741944413));
    EXPECT_EQ(client().fetch<std::optional<Plan>>(endpoint("/nothing"), RequestAuth::cookies()), std::nullopt);
}

TEST_F(HTTPClientTest, ABodyThatDoesNotDecodeIsCapturedAndReportedAsAFormatChange) {
    std::vector<std::string> logged;
    RawCapture::setLogSink([&](std::string_view line) { logged.emplace_back(line); });
    const std::string body = R"({"name":42})";
    server.reply("/wham/usage", {.body = body});

    const ProviderError error = providerErrorFrom(
        [&] { client(ProviderID::openai).fetch<Plan>(endpoint("/wham/usage", "wham_usage"), RequestAuth::cookies()); });
    RawCapture::setLogSink(nullptr);

    EXPECT_EQ(error, ProviderError::parseFailed("ChatGPT response format changed (wham_usage)."));
    EXPECT_EQ(readCapture(ProviderID::openai, "wham_usage"), body);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("Parse failed for openai wham_usage: ")) << logged[0];
    EXPECT_TRUE(logged[0].ends_with(". Raw body saved to " + (RawCapture::dir() / "openai-wham_usage.json").string()))
        << logged[0];
    EXPECT_EQ(server.requests().size(), 1u) << "a format change is not retried";
}

// Only a JSON body the record does not fit is a changed format.
TEST_F(HTTPClientTest, ASuccessThatIsNoDataSaysWhatCameInstead) {
    const struct {
        Reply reply;
        std::string text;
    } cases[] = {
        // A success status with the service's complaint where the figures should be.
        {{.body = R"({"name":false,"error":{"message":"Workspace not found for this account"}})"},
         "Workspace not found for this account"},
        {{.body = "Usage is paused for maintenance.\n", .contentType = "text/plain"},
         "ChatGPT answered: Usage is paused for maintenance."},
        {{.body = "<!DOCTYPE html><html><body>Sign in to the hotel Wi-Fi</body></html>", .contentType = "text/html"},
         "ChatGPT sent a web page, not data (wham_usage)."},
        {{.body = std::string(2000, 'x'), .contentType = "text/plain"},
         "ChatGPT sent an answer that is not JSON (wham_usage)."},
        {{.body = R"({"name":42,"message":"ok"})"}, "ChatGPT response format changed (wham_usage)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        server.reply("/wham/usage", c.reply);
        const ProviderError error = providerErrorFrom([&] {
            client(ProviderID::openai).fetch<Plan>(endpoint("/wham/usage", "wham_usage"), RequestAuth::cookies());
        });
        EXPECT_EQ(error, ProviderError::parseFailed(c.text));
        EXPECT_EQ(readCapture(ProviderID::openai, "wham_usage"), c.reply.body);
    }
}

}  // namespace
}  // namespace tallyglass
