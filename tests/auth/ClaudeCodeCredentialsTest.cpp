#include "auth/ToolTestFiles.h"
#include "auth/tools/ClaudeCodeCredentials.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using namespace tooltest;

constexpr std::string_view token = "sk-ant-oat01-Zx9fixtureAccessToken_0123456789-abcdefABCDEF";

using ClaudeCodeCredentialsTest = ToolFilesTest;

TEST_F(ClaudeCodeCredentialsTest, ReadsRealFormatSamples) {
    const double inAnHour = unixTime(3600) * 1000;
    const auto withExpiry = [](const std::string& milliseconds) {
        return R"({"claudeAiOauth":{"accessToken":")" + std::string(token) + R"(","expiresAt":)" + milliseconds + "}}";
    };
    struct Case {
        const char* name;
        std::string contents;
        std::optional<std::string> plan;
        std::string reason;  // empty: usable
    };
    const Case cases[] = {
        // The tier tells Max 5x from Max 20x; the subscription type alone does not.
        {"max 20x",
         claudeCodeFile(token, inAnHour, R"(,"subscriptionType":"max","rateLimitTier":"default_claude_max_20x")"),
         "default_claude_max_20x", ""},
        {"max, older file without a tier", claudeCodeFile(token, inAnHour, R"(,"subscriptionType":"max")"), "max", ""},
        {"empty tier", claudeCodeFile(token, inAnHour, R"(,"subscriptionType":"max","rateLimitTier":"")"), "max", ""},
        {"no plan", claudeCodeFile(token, inAnHour), std::nullopt, ""},
        // Another generation of token is still sent: the prefix is not checked.
        {"other prefix", claudeCodeFile("sk-ant-oat02-nextGeneration", inAnHour, R"(,"subscriptionType":"pro")"), "pro",
         ""},
        {"expired", claudeCodeFile(token, unixTime(-4 * 3600 - 1248) * 1000, R"(,"subscriptionType":"team")"), "team",
         "Claude Code's sign-in expired at 5:06\u202FAM; it renews the next time you run claude"},
        {"expired days ago", claudeCodeFile(token, unixTime(-3 * 86400) * 1000), std::nullopt,
         "Claude Code's sign-in expired on Mar 11, 2025, 9:26\u202FAM; it renews the next time you run claude"},
        {"control characters", claudeCodeFile("sk-ant-oat01-abc\\r\\nX-Injected: 1", inAnHour), std::nullopt,
         "Claude Code's access token in ~/.claude/.credentials.json has characters a request cannot carry."},
        {"truncated", claudeCodeFile(token, inAnHour).substr(0, 60), std::nullopt,
         "~/.claude/.credentials.json is not valid JSON (truncated or damaged)."},
        {"not JSON", "claudeAiOauth = yes\n", std::nullopt,
         "~/.claude/.credentials.json is not valid JSON (truncated or damaged)."},
        {"empty", "", std::nullopt, "~/.claude/.credentials.json is not valid JSON (truncated or damaged)."},
        {"API key only", R"({"primaryApiKey":"sk-ant-api03-x"})", std::nullopt,
         "~/.claude/.credentials.json holds no Claude Code sign-in (claudeAiOauth)."},
        {"oauth not an object", R"({"claudeAiOauth":["sk-ant-oat01-x"]})", std::nullopt,
         "~/.claude/.credentials.json holds no Claude Code sign-in (claudeAiOauth)."},
        {"token a number", R"({"claudeAiOauth":{"accessToken":42,"subscriptionType":"pro"}})", "pro",
         "~/.claude/.credentials.json holds no Claude Code access token."},
        // An expiry no calendar can write: one long past has expired (no date to name),
        // one past the year 9999 is as good as none.
        {"expiry absurdly past", withExpiry("-1e300"), std::nullopt,
         "Claude Code's sign-in has expired; it renews the next time you run claude"},
        {"expiry before 1970", claudeCodeFile(token, -86400e3), std::nullopt,
         "Claude Code's sign-in has expired; it renews the next time you run claude"},
        {"expiry absurdly far", withExpiry("1e300"), std::nullopt, ""},
        // A wrong expiry type leaves the expiry unknown; the service has the last word.
        {"expiry as text", R"({"claudeAiOauth":{"accessToken":")" + std::string(token) + R"(","expiresAt":"soon"}})",
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found =
            readBack(ClaudeCodeCredentials::read, home / ".claude/.credentials.json", "~/.claude/.credentials.json",
                     c.contents, ProviderID::claude, SignInSourceKind::claudeCode);
        ASSERT_TRUE(found);
        const ToolCredential& credential = *found;
        EXPECT_EQ(credential.source.plan, c.plan);
        EXPECT_EQ(credential.source.unusableReason.value_or(""), c.reason);
        if (c.reason.empty()) {
            EXPECT_FALSE(credential.secret.empty());
        } else {
            EXPECT_EQ(credential.secret, "");
            EXPECT_EQ(credential.source.unusableReason->find("sk-ant"), std::string::npos);
        }
    }
}

TEST_F(ClaudeCodeCredentialsTest, FileFollowsClaudeConfigDir) {
    const auto plain = environmentAt(home.path());
    EXPECT_EQ(ClaudeCodeCredentials::file(plain), home / ".claude/.credentials.json");
    const auto moved = environmentAt(home.path(), {{"CLAUDE_CONFIG_DIR", (home / "work-claude").string()}});
    EXPECT_EQ(ClaudeCodeCredentials::file(moved), home / "work-claude/.credentials.json");
    const auto unexpanded = environmentAt(home.path(), {{"CLAUDE_CONFIG_DIR", "~/alt"}});
    EXPECT_EQ(ClaudeCodeCredentials::file(unexpanded), home / "alt/.credentials.json");
    EXPECT_FALSE(ClaudeCodeCredentials::read(home / "nothing/.credentials.json", "x"));
}

// ~/.claude.json as Claude Code writes it: its settings, its history per project (which
// makes the file large) and the signed-in account under "oauthAccount".
std::string claudeJSON(const std::string& oauthAccount) {
    std::string projects;
    for (int i = 0; i < 2000; ++i) {
        if (i > 0) projects += ",";
        projects += R"("/home/ada/src/project-)" + std::to_string(i) +
                    R"(":{"allowedTools":[],"history":[{"display":"fix the build","pastedContents":{}}],)"
                    R"("mcpServers":{},"hasTrustDialogAccepted":true,"lastCost":0.42})";
    }
    return R"({"numStartups":212,"installMethod":"native","autoUpdates":true,"theme":"dark",)"
           R"("userID":"8c1e0f3a9d2b4c5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d",)"
           R"("projects":{)" +
           projects + R"(},"oauthAccount":)" + oauthAccount + R"(,"hasCompletedOnboarding":true})";
}

TEST_F(ClaudeCodeCredentialsTest, TheAccountComesFromClaudeJSON) {
    using Account = ClaudeCodeCredentials::Account;
    const std::string team =
        R"({"accountUuid":"5f0c2f1e-1111-4a5b-9c8d-0e1f2a3b4c5d","emailAddress":"ada@example.com",)"
        R"("organizationUuid":"9a8b7c6d-2222-4e5f-8a9b-0c1d2e3f4a5b","organizationName":"Analytical Engines Ltd",)"
        R"("organizationRole":"admin","workspaceRole":null,"displayName":"Ada"})";
    struct Case {
        const char* name;
        std::optional<std::string> contents;  // none: no file
        Account expected;
    };
    const Case cases[] = {
        {"team account", claudeJSON(team), {"ada@example.com", "Analytical Engines Ltd"}},
        {"no organization",
         claudeJSON(R"({"emailAddress":"ada@example.com","organizationName":""})"),
         {"ada@example.com", std::nullopt}},
        {"signed out", claudeJSON("null"), {}},
        {"account of the wrong type", claudeJSON(R"(["ada@example.com"])"), {}},
        {"e-mail of the wrong type",
         claudeJSON(R"({"emailAddress":7,"organizationName":"Acme"})"),
         {std::nullopt, "Acme"}},
        {"damaged file", claudeJSON(team).substr(0, 5000), {}},
        {"no file", std::nullopt, {}},
        // Deep nesting anywhere costs nothing: only the account is kept.
        {"deep elsewhere",
         R"({"deep":)" + std::string(100000, '[') + std::string(100000, ']') +
             R"(,"oauthAccount":{"emailAddress":"ada@example.com"}})",
         {"ada@example.com", std::nullopt}},
    };
    const fs::path file = home / ".claude.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.contents) writeFile(file, *c.contents);
        EXPECT_EQ(withinDeadline([&] { return ClaudeCodeCredentials::readAccount(file); }), c.expected);
    }

    EXPECT_EQ(ClaudeCodeCredentials::accountFile(environmentAt(home.path())), home / ".claude.json");
    EXPECT_EQ(ClaudeCodeCredentials::accountFile(
                  environmentAt(home.path(), {{"CLAUDE_CONFIG_DIR", (home / "work-claude").string()}})),
              home / "work-claude/.claude.json");
}

TEST_F(ClaudeCodeCredentialsTest, UserAgentNamesTheNewestInstalledVersion) {
    const fs::path versions = home / ".local/share/claude/versions";
    EXPECT_EQ(ClaudeCodeCredentials::userAgent(versions),
              "claude-code/" + std::string(ClaudeCodeCredentials::fallbackVersion));
    for (const char* name : {"2.0.14", "2.9.9", "2.10.0", "latest", ".2.99", "3.0.0-beta"})
        writeFile(versions / name, "binary");
    EXPECT_EQ(ClaudeCodeCredentials::userAgent(versions), "claude-code/2.10.0");
}

}  // namespace
}  // namespace tallyglass
