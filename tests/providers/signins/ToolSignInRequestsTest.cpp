// What a refresh made with a developer tool's sign-in sends, against loopback stand-ins of
// the services: exactly the headers each service's tool is known to send, the token only
// to its own service's origin, and nothing at all for figures from the Codex CLI's log.

#include "auth/SignInCredential.h"
#include "auth/tools/CodexRateLimits.h"
#include "model/DateTexts.h"
#include "model/ProviderError.h"
#include "net/HTTPSession.h"
#include "net/RawCapture.h"
#include "providers/claude/ClaudeProvider.h"
#include "providers/copilot/CopilotProvider.h"
#include "providers/cursor/CursorProvider.h"
#include "providers/openai/OpenAIProvider.h"
#include "support/LoopbackServer.h"
#include "support/ProviderErrorFrom.h"
#include "support/TestDataHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tallyglass {
namespace {

using test::LoopbackServer;
using test::Reply;

const std::string claudeToken = "sk-ant-oat01-tooltokenABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const std::string codexToken = "eyJhbGciOiJSUzI1NiJ9.eyJleHAiOjE4OTM0NTYwMDB9.c2lnbmF0dXJlLW9mLXRoZS1jbGk";
const std::string gitHubToken = "gho_toolTokenFromTheGitHubCLI0123456789";
constexpr Date fixedNow = Date::fromTimeIntervalSince1970(1773584100);  // 2026-03-15T14:15:00Z

SignInCredential toolCredential(ProviderID provider, SignInSourceKind kind, std::string secret) {
    SignInCredential credential;
    credential.source.provider = provider;
    credential.source.kind = kind;
    credential.source.place = "test";
    credential.secret = std::move(secret);
    return credential;
}

std::string everyCaptureText() {
    std::string all;
    if (!std::filesystem::exists(RawCapture::dir())) return all;
    for (const auto& entry : std::filesystem::directory_iterator(RawCapture::dir())) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        all += text.str();
    }
    return all;
}

using test::providerErrorFrom;

class ToolSignInRequestsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::testDataHome();
        DateTexts::setOverrides({"en_US", "UTC"});
    }
    void SetUp() override { std::filesystem::remove_all(RawCapture::dir()); }

    LoopbackServer web;  // claude.ai, chatgpt.com, cursor.com, api.github.com
    LoopbackServer api;  // api.anthropic.com
};

TEST_F(ToolSignInRequestsTest, ClaudeCodeReadsTheOAuthUsageWithItsOwnIdentity) {
    api.serveFixture("/api/oauth/usage", "claude/oauth-usage.json");
    ClaudeProvider claude{std::make_shared<HTTPSession>(), web.url(), api.url()};
    claude.now = [] { return fixedNow; };
    SignInCredential credential = toolCredential(ProviderID::claude, SignInSourceKind::claudeCode, claudeToken);
    credential.userAgent = "claude-code/2.1.3";
    credential.source.plan = "max";

    const ProviderSnapshot snapshot = claude.fetchSnapshot(credential, {});

    const auto requests = api.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/api/oauth/usage");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + claudeToken);
    EXPECT_EQ(requests[0].headerCount("Authorization"), 1u);
    EXPECT_EQ(requests[0].header("anthropic-beta"), "oauth-2025-04-20");
    EXPECT_EQ(requests[0].header("User-Agent"), "claude-code/2.1.3");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_FALSE(requests[0].header("Cookie"));
    EXPECT_TRUE(web.requests().empty()) << "the web origin is not asked";

    EXPECT_EQ(snapshot.provider, ProviderID::claude);
    EXPECT_EQ(snapshot.plan, "Max");
    EXPECT_EQ(snapshot.fetchedAt, fixedNow);
    ASSERT_GE(snapshot.windows.size(), 2u);
    EXPECT_DOUBLE_EQ(snapshot.windows[0].usedFraction.value_or(-1), 0.23);
    // "2026-03-15T14:59:59.771647+00:00": six fractional digits and an offset.
    ASSERT_TRUE(snapshot.windows[0].resetsAt);
    EXPECT_NEAR(snapshot.windows[0].resetsAt->timeIntervalSince1970(), 1773586799.771647, 1e-3);
    for (const std::string& note : snapshot.notes) {
        EXPECT_EQ(note.find("unavailable"), std::string::npos) << "no web-only extra is missed: " << note;
    }
}

TEST_F(ToolSignInRequestsTest, ClaudeCodeRefusedOrRateLimited) {
    ClaudeProvider claude{std::make_shared<HTTPSession>(), web.url(), api.url()};
    claude.http.wait = [](double, std::stop_token) {};
    const SignInCredential credential = toolCredential(ProviderID::claude, SignInSourceKind::claudeCode, claudeToken);

    api.reply("/api/oauth/usage", Reply{.status = 401, .body = R"({"error": {"message": "OAuth token has expired"}})"});
    EXPECT_TRUE(providerErrorFrom([&] { claude.fetchSnapshot(credential, {}); }).isAuthRequired());

    api.reply("/api/oauth/usage", Reply{.status = 429, .headers = {{"Retry-After", "7200"}}});
    EXPECT_EQ(providerErrorFrom([&] { claude.fetchSnapshot(credential, {}); }).kind(),
              ProviderError::Kind::rateLimited);
    EXPECT_EQ(everyCaptureText().find(claudeToken), std::string::npos);
}

TEST_F(ToolSignInRequestsTest, CodexCLISkipsTheSessionAndNeedsOnlyTheUsageLimits) {
    web.serveFixture("/backend-api/wham/usage", "openai/wham_usage.json");
    web.reply("/backend-api/me", Reply{.status = 403, .body = "{}"});
    web.reply("/backend-api/accounts/check/v4-2023-04-27", Reply{.status = 500, .body = "{}"});
    web.serveFixture("/backend-api/wham/usage/daily-token-usage-breakdown", "openai/daily_usage.json");
    OpenAIProvider openai{std::make_shared<HTTPSession>(), web.url()};
    openai.http.wait = [](double, std::stop_token) {};
    openai.now = [] { return fixedNow; };
    SignInCredential credential = toolCredential(ProviderID::openai, SignInSourceKind::codexCLI, codexToken);
    credential.accountID = "a1b2c3d4-acct";
    credential.source.plan = "plus";
    credential.source.account = "dev@example.com";

    const ProviderSnapshot snapshot = openai.fetchSnapshot(credential, {});

    EXPECT_TRUE(web.requests("/api/auth/session").empty());
    const auto usage = web.requests("/backend-api/wham/usage");
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage[0].header("Authorization"), "Bearer " + codexToken);
    EXPECT_EQ(usage[0].header("ChatGPT-Account-Id"), "a1b2c3d4-acct");
    EXPECT_FALSE(usage[0].header("Cookie"));
    EXPECT_FALSE(snapshot.windows.empty());
    EXPECT_EQ(snapshot.plan, "Plus");
    EXPECT_EQ(snapshot.accountLabel, "dev@example.com");
    EXPECT_NE(std::find(snapshot.notes.begin(), snapshot.notes.end(), "Account details unavailable"),
              snapshot.notes.end());

    // The usage limits are what the token is for: their refusal is the refresh's.
    web.reply("/backend-api/wham/usage", Reply{.status = 401, .body = "{}"});
    EXPECT_TRUE(providerErrorFrom([&] { openai.fetchSnapshot(credential, {}); }).isAuthRequired());
}

TEST_F(ToolSignInRequestsTest, FiguresFromTheCodexLogNeedNoNetwork) {
    CodexRateLimits::Family family;
    family.primary = CodexRateLimits::Window{
        .usedPercent = 42, .windowMinutes = 300, .resetsAt = fixedNow.timeIntervalSince1970() + 3600};
    family.secondary = CodexRateLimits::Window{
        .usedPercent = 90, .windowMinutes = 10080, .resetsAt = fixedNow.timeIntervalSince1970() - 60};
    family.planType = "pro";
    family.timestamp = "2026-03-15T14:03:00.000Z";  // 12 minutes before now
    const CodexRateLimits limits{.families = {family}};
    SignInCredential credential = toolCredential(ProviderID::openai, SignInSourceKind::codexLog, {});
    credential.codexLimits = std::make_shared<const CodexRateLimits>(limits);
    OpenAIProvider openai{std::make_shared<HTTPSession>(), web.url()};
    openai.now = [] { return fixedNow; };

    const ProviderSnapshot snapshot = openai.fetchSnapshot(credential, {});

    EXPECT_TRUE(web.requests().empty());
    EXPECT_EQ(snapshot.plan, "Pro");
    ASSERT_FALSE(snapshot.notes.empty());
    EXPECT_EQ(snapshot.notes.front(), "From the Codex CLI's log, 12 min ago");
    EXPECT_EQ(snapshot.fetchedAt, Date::fromTimeIntervalSince1970(fixedNow.timeIntervalSince1970() - 720));
    // The weekly window reset a minute ago: it says nothing about now.
    ASSERT_EQ(snapshot.windows.size(), 1u);
    EXPECT_DOUBLE_EQ(snapshot.windows[0].usedFraction.value_or(-1), 0.42);
}

TEST_F(ToolSignInRequestsTest, CursorEditorAndGitHubToolsUseTheExistingRequests) {
    const std::string cursorCookie = "user_01ABC%3A%3AeyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJhdXRoMHx1c2VyXzAxQUJDIn0.sig";
    web.serveFixture("/api/auth/me", "cursor/me.json");
    web.serveFixture("/api/usage-summary", "cursor/usage_summary.json");
    CursorProvider cursor{std::make_shared<HTTPSession>(), web.url()};
    cursor.http.wait = [](double, std::stop_token) {};
    SignInCredential editor = toolCredential(ProviderID::cursor, SignInSourceKind::cursorEditor, cursorCookie);
    (void)cursor.fetchSnapshot(editor, {});
    const auto me = web.requests("/api/auth/me");
    ASSERT_EQ(me.size(), 1u);
    // The stand-in percent-decodes header values as it reads them: "%3A%3A" arrives as "::".
    EXPECT_EQ(me[0].header("Cookie"),
              "WorkosCursorSessionToken=user_01ABC::eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJhdXRoMHx1c2VyXzAxQUJDIn0.sig");

    web.serveFixture("/copilot_internal/user", "copilot/user_business.json");
    CopilotProvider copilot{std::make_shared<HTTPSession>(), web.url()};
    const SignInCredential cli = toolCredential(ProviderID::copilot, SignInSourceKind::gitHubCLI, gitHubToken);
    EXPECT_EQ(copilot.fetchSnapshot(cli, {}).plan, "Business");
    const auto user = web.requests("/copilot_internal/user");
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user[0].header("Authorization"), "token " + gitHubToken);
}

// A redirect to another origin gets no request at all: not the token, not the account
// id that travels with it. Within the origin the redirect is followed, token and all.
TEST_F(ToolSignInRequestsTest, NoTokenCrossesARedirectToAnotherHost) {
    LoopbackServer elsewhere;
    elsewhere.serveFixture("/api/oauth/usage", "claude/oauth-usage.json");
    elsewhere.serveFixture("/backend-api/wham/usage", "openai/wham_usage.json");
    elsewhere.serveFixture("/copilot_internal/user", "copilot/user_business.json");
    api.reply("/api/oauth/usage", Reply{.status = 302, .headers = {{"Location", elsewhere.url("/api/oauth/usage")}}});
    web.reply("/backend-api/wham/usage",
              Reply{.status = 307, .headers = {{"Location", elsewhere.url("/backend-api/wham/usage")}}});
    web.reply("/copilot_internal/user",
              Reply{.status = 301, .headers = {{"Location", elsewhere.url("/copilot_internal/user")}}});

    ClaudeProvider claude{std::make_shared<HTTPSession>(), web.url(), api.url()};
    OpenAIProvider openai{std::make_shared<HTTPSession>(), web.url()};
    CopilotProvider copilot{std::make_shared<HTTPSession>(), web.url()};
    SignInCredential codex = toolCredential(ProviderID::openai, SignInSourceKind::codexCLI, codexToken);
    codex.accountID = "a1b2c3d4-acct";
    EXPECT_THROW(
        claude.fetchSnapshot(toolCredential(ProviderID::claude, SignInSourceKind::claudeCode, claudeToken), {}),
        ProviderError);
    EXPECT_THROW(openai.fetchSnapshot(codex, {}), ProviderError);
    EXPECT_THROW(
        copilot.fetchSnapshot(toolCredential(ProviderID::copilot, SignInSourceKind::gitHubCLI, gitHubToken), {}),
        ProviderError);
    EXPECT_TRUE(elsewhere.requests().empty());

    api.reply("/api/oauth/usage", Reply{.status = 302, .headers = {{"Location", "/api/oauth/usage/v2"}}});
    api.serveFixture("/api/oauth/usage/v2", "claude/oauth-usage.json");
    (void)claude.fetchSnapshot(toolCredential(ProviderID::claude, SignInSourceKind::claudeCode, claudeToken), {});
    const auto moved = api.requests("/api/oauth/usage/v2");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].header("Authorization"), "Bearer " + claudeToken);
    EXPECT_EQ(moved[0].header("anthropic-beta"), "oauth-2025-04-20");
}

// Plain http carries a token only to this machine (the stand-ins above); anywhere else
// the request is refused before anything is sent.
TEST_F(ToolSignInRequestsTest, ATokenNeverGoesOutOverPlainHTTP) {
    ClaudeProvider claude{std::make_shared<HTTPSession>(), web.url(), "http://api.anthropic.com"};
    const ProviderError error = providerErrorFrom([&] {
        claude.fetchSnapshot(toolCredential(ProviderID::claude, SignInSourceKind::claudeCode, claudeToken), {});
    });
    EXPECT_EQ(error, ProviderError::invalidResponse());
}

}  // namespace
}  // namespace tallyglass
