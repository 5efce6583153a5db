#include "auth/ToolTestFiles.h"
#include "auth/tools/CodexCLICredentials.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using namespace tooltest;
using nlohmann::json;

json authClaim(const char* account, const char* plan) {
    return {{"chatgpt_account_id", account}, {"chatgpt_plan_type", plan}, {"chatgpt_user_id", "user-fixture"}};
}

std::string accessToken(double exp, const char* account = "acct-claim", const char* plan = "plus") {
    return jwt({{"aud", json::array({"https://api.openai.com/v1"})},
                {"exp", exp},
                {"iat", exp - 864000},
                {"https://api.openai.com/auth", authClaim(account, plan)},
                {"scp", json::array({"openid", "profile", "email", "offline_access"})}});
}

std::string idToken() {
    return jwt({{"email", "dev@example.com"},
                {"exp", unixTime(3600)},
                {"https://api.openai.com/auth", authClaim("acct-claim", "plus")}});
}

// auth.json as the CLI writes it: two-space indentation, null API key in ChatGPT mode.
std::string authFile(const json& tokens, const json& extra = json::object()) {
    json file = {{"OPENAI_API_KEY", nullptr}, {"tokens", tokens}, {"last_refresh", "2025-03-10T08:15:02.511622Z"}};
    file.update(extra);
    return file.dump(2);
}

json tokens(const std::string& access, std::optional<std::string> accountID = "acct-file") {
    json t = {{"id_token", idToken()}, {"access_token", access}, {"refresh_token", "rt_fixture-refresh"}};
    if (accountID) t["account_id"] = *accountID;
    return t;
}

using CodexCLICredentialsTest = ToolFilesTest;

TEST_F(CodexCLICredentialsTest, ReadsRealFormatSamples) {
    const std::string good = accessToken(unixTime(86400));
    struct Case {
        const char* name;
        std::string contents;
        std::string secret;
        std::optional<std::string> accountID;
        std::optional<std::string> plan;
        std::string reason;  // empty: usable
    };
    const Case cases[] = {
        {"chatgpt mode", authFile(tokens(good), {{"auth_mode", "chatgpt"}}), good, "acct-file", "plus", ""},
        {"older file without auth_mode", authFile(tokens(good)), good, "acct-file", "plus", ""},
        {"account id from the token",
         authFile(tokens(accessToken(unixTime(60), "acct-only-claim", "pro"), std::nullopt)),
         accessToken(unixTime(60), "acct-only-claim", "pro"), "acct-only-claim", "pro", ""},
        // Not a JWT: nothing is known of its expiry; the service decides.
        {"opaque token", authFile(tokens("opaque-access-token")), "opaque-access-token", "acct-file", "plus", ""},
        {"api key mode",
         json{{"auth_mode", "apikey"}, {"OPENAI_API_KEY", "sk-proj-fixtureKey"}, {"tokens", nullptr}}.dump(2), "",
         std::nullopt, std::nullopt,
         "The Codex CLI is signed in with an API key; API-key mode has no plan limits to show."},
        {"older api key file", json{{"OPENAI_API_KEY", "sk-proj-fixtureKey"}}.dump(2), "", std::nullopt, std::nullopt,
         "The Codex CLI is signed in with an API key; API-key mode has no plan limits to show."},
        {"expired", authFile(tokens(accessToken(unixTime(-600)))), "", std::nullopt, "plus",
         "The Codex CLI's sign-in expired at 9:16\u202FAM; it renews the next time you run codex"},
        {"tokens of the wrong type", authFile("tokens"), "", std::nullopt, std::nullopt,
         "~/.codex/auth.json holds no ChatGPT sign-in."},
        {"no access token", authFile(json{{"id_token", idToken()}}), "", std::nullopt, "plus",
         "~/.codex/auth.json holds no ChatGPT access token."},
        {"token with control characters", authFile(tokens("abc\u0007def")), "", std::nullopt, "plus",
         "The Codex CLI's access token in ~/.codex/auth.json has characters a request cannot carry."},
        {"account id that would add a header", authFile(tokens(good, "acct\r\nX-Injected: 1")), "", std::nullopt,
         "plus", "The Codex CLI's account id in ~/.codex/auth.json has characters a request cannot carry."},
        {"truncated", authFile(tokens(good)).substr(0, 100), "", std::nullopt, std::nullopt,
         "~/.codex/auth.json is not valid JSON (truncated or damaged)."},
        {"a list", "[1, 2]", "", std::nullopt, std::nullopt, "~/.codex/auth.json is not in the expected format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = readBack(CodexCLICredentials::read, home / ".codex/auth.json", "~/.codex/auth.json",
                                    c.contents, ProviderID::openai, SignInSourceKind::codexCLI);
        ASSERT_TRUE(found);
        const ToolCredential& credential = *found;
        EXPECT_EQ(credential.secret, c.secret);
        EXPECT_EQ(credential.accountID, c.accountID);
        EXPECT_EQ(credential.source.plan, c.plan);
        EXPECT_EQ(credential.source.unusableReason.value_or(""), c.reason);
        if (c.reason.empty()) {
            EXPECT_EQ(credential.source.account, "dev@example.com");
        }
        for (const char* secret : {"sk-proj", "rt_fixture", "acct\r"})
            EXPECT_EQ(credential.source.unusableReason.value_or("").find(secret), std::string::npos);
    }
}

TEST_F(CodexCLICredentialsTest, ExpiryComesFromTheAccessTokensExpClaim) {
    const fs::path file = home / ".codex/auth.json";
    writeFile(file, authFile(tokens(accessToken(unixTime(7200)))));
    const auto found = CodexCLICredentials::read(file, "auth.json");
    ASSERT_TRUE(found && found->source.expiry);
    EXPECT_DOUBLE_EQ(found->source.expiry->timeIntervalSince1970(), unixTime(7200));
}

TEST_F(CodexCLICredentialsTest, FolderFollowsCodexHome) {
    EXPECT_EQ(CodexCLICredentials::folder(environmentAt(home.path())), home / ".codex");
    EXPECT_EQ(CodexCLICredentials::folder(environmentAt(home.path(), {{"CODEX_HOME", "/srv/codex"}})), "/srv/codex");
}

}  // namespace
}  // namespace tallyglass
