#include "auth/ToolTestFiles.h"
#include "auth/tools/CopilotPluginCredentials.h"
#include "auth/tools/GitHubCLICredentials.h"
#include "auth/tools/HostsYAML.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using namespace tooltest;

TEST(CopilotPluginCredentialsTest, ReadsAppsAndHostsFiles) {
    TemporaryFolder home;
    struct Case {
        const char* name;
        std::string contents;
        std::vector<std::pair<std::string, std::string>> found;  // account, secret ("" with a reason)
        std::string reason;
    };
    const Case cases[] = {
        {"apps.json",
         R"({"github.com:Iv1.b507a08c87ecfe98":{"user":"octocat","oauth_token":"ghu_fixtureAppsToken","githubAppId":"Iv1.b507a08c87ecfe98"},)"
         R"("ghe.example.com:Iv1.b507a08c87ecfe98":{"user":"corp","oauth_token":"ghu_enterprise","githubAppId":"Iv1.b507a08c87ecfe98"}})",
         {{"octocat", "ghu_fixtureAppsToken"}},
         ""},
        {"hosts.json",
         R"({"github.com":{"user":"octocat","oauth_token":"gho_fixtureHostsToken"}})",
         {{"octocat", "gho_fixtureHostsToken"}},
         ""},
        {"no token", R"({"github.com":{"user":"octocat"}})", {{"octocat", ""}}, "hosts.json holds no GitHub token."},
        {"token with a newline",
         R"({"github.com":{"user":"octocat","oauth_token":"gho_a\nX: 1"}})",
         {{"octocat", ""}},
         "The GitHub token in hosts.json has characters a request cannot carry."},
        {"wrong types", R"({"github.com":"gho_x"})", {}, ""},
        {"truncated",
         R"({"github.com":{"user":"octo)",
         {{"", ""}},
         "hosts.json is not valid JSON (truncated or damaged)."},
    };
    const fs::path file = home / "hosts.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, c.contents);
        const auto found = CopilotPluginCredentials::read(file, "hosts.json");
        ASSERT_EQ(found.size(), c.found.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].source.kind, SignInSourceKind::copilotPlugin);
            EXPECT_EQ(found[i].source.account.value_or(""), c.found[i].first);
            EXPECT_EQ(found[i].secret, c.found[i].second);
            EXPECT_EQ(found[i].source.unusableReason.value_or(""), c.reason);
        }
    }
    EXPECT_TRUE(CopilotPluginCredentials::read(home / "missing.json", "x").empty());
}

TEST(HostsYAMLTest, ReadsWhatTheGitHubCLIWrites) {
    const auto document = HostsYAML::parse(
        "github.com:\n"
        "    users:\n"
        "        octocat:\n"
        "            oauth_token: gho_usersToken # kept in plain text\n"
        "        hubot:\n"
        "    git_protocol: https\n"
        "    user: 'octocat'\n"
        "    oauth_token: \"gho_plainToken\"\n"
        "ghe.example.com:\n"
        "    user: corp\n");
    ASSERT_TRUE(document);
    const HostsYAML* host = document->child("github.com");
    ASSERT_TRUE(host);
    EXPECT_EQ(host->text("user"), "octocat");
    EXPECT_EQ(host->text("oauth_token"), "gho_plainToken");
    EXPECT_EQ(host->child("users")->child("octocat")->text("oauth_token"), "gho_usersToken");
    EXPECT_TRUE(host->child("users")->child("hubot"));
    EXPECT_EQ(document->child("ghe.example.com")->text("user"), "corp");

    for (const char* broken : {"github.com:\n  - item\n", "github.com:\n\tuser: x\n", "github.com: {user: x}\n",
                               "github.com:\n    user: x\n  oauth_token: y\n", "github.com:\n    user: 'open\n",
                               "github.com:\n    user:x\n"}) {
        EXPECT_FALSE(HostsYAML::parse(broken)) << broken;
    }
}

class GitHubCLICredentialsTest : public ::testing::Test {
protected:
    std::vector<ToolCredential> read(const std::string& hostsYml) {
        writeFile(file, hostsYml);
        std::vector<ToolCredential> all;
        if (const auto hosts = GitHubCLICredentials::readHosts(file, "~/.config/gh/hosts.yml")) {
            if (auto credential = GitHubCLICredentials::fileCredential(*hosts, "~/.config/gh/hosts.yml"))
                all.push_back(*credential);
            if (auto credential =
                    GitHubCLICredentials::keyringCredential(*hosts, environmentAt(home.path(), {}, keyring)))
                all.push_back(*credential);
        }
        return all;
    }

    TemporaryFolder home;
    fs::path file = home / ".config/gh/hosts.yml";
    std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
};

TEST_F(GitHubCLICredentialsTest, PlainTextTokensInBothForms) {
    const auto old = read("github.com:\n    oauth_token: gho_oldForm\n    user: octocat\n    git_protocol: https\n");
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].secret, "gho_oldForm");
    EXPECT_EQ(old[0].source.account, "octocat");
    EXPECT_EQ(old[0].source.place, "~/.config/gh/hosts.yml");

    const auto newer = read(
        "github.com:\n    users:\n        octocat:\n            oauth_token: gho_newForm\n"
        "    git_protocol: https\n    user: octocat\n");
    ASSERT_EQ(newer.size(), 1u);
    EXPECT_EQ(newer[0].secret, "gho_newForm");
    EXPECT_EQ(keyring->calls, 0);  // a token in the file: the keyring is not asked
}

TEST_F(GitHubCLICredentialsTest, TokensKeptInTheKeyring) {
    const std::string keyringForm =
        "github.com:\n    users:\n        octocat:\n    git_protocol: https\n    user: octocat\n";
    struct Case {
        const char* name;
        std::map<std::pair<std::string, std::string>, KeyringAnswer> items;
        std::string secret;
        std::string reason;
    };
    const Case cases[] = {
        {"plain secret", {{{"gh:github.com", "octocat"}, {.secret = "gho_keyringPlain"}}}, "gho_keyringPlain", ""},
        // go-keyring's encoding of "gho_keyringEncoded".
        {"go-keyring-base64",
         {{{"gh:github.com", "octocat"}, {.secret = "go-keyring-base64:Z2hvX2tleXJpbmdFbmNvZGVk"}}},
         "gho_keyringEncoded",
         ""},
        // Stored by hand (`echo … | secret-tool store`): trimmed as a pasted token is.
        {"a trailing newline",
         {{{"gh:github.com", "octocat"}, {.secret = "gho_keyringPlain\n"}}},
         "gho_keyringPlain",
         ""},
        {"an encoded trailing newline",
         {{{"gh:github.com", "octocat"}, {.secret = "go-keyring-base64:Z2hvX2tleXJpbmdFbmNvZGVkCg=="}}},
         "gho_keyringEncoded",
         ""},
        {"the active account's item",
         {{{"gh:github.com", ""}, {.secret = "gho_activeAccount"}}},
         "gho_activeAccount",
         ""},
        {"broken base64",
         {{{"gh:github.com", "octocat"}, {.secret = "go-keyring-base64:***"}}},
         "",
         "The GitHub CLI's keyring item holds no token a request can carry."},
        {"encoded control characters",
         {{{"gh:github.com", "octocat"}, {.secret = "go-keyring-base64:Z2hvXwpYLUluamVjdGVk"}}},
         "",
         "The GitHub CLI's keyring item holds no token a request can carry."},
        {"locked",
         {{{"gh:github.com", "octocat"}, {.problem = "The keyring is locked."}}},
         "",
         "The keyring is locked."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keyring->items = c.items;
        const auto found = read(keyringForm);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].source.kind, SignInSourceKind::gitHubCLI);
        EXPECT_EQ(found[0].source.place, "keyring: gh:github.com (octocat)");
        EXPECT_EQ(found[0].source.account, "octocat");
        EXPECT_EQ(found[0].secret, c.secret);
        EXPECT_EQ(found[0].source.unusableReason.value_or(""), c.reason);
    }
    keyring->items.clear();
    EXPECT_TRUE(read(keyringForm).empty());
}

TEST_F(GitHubCLICredentialsTest, BrokenOrForeignFiles) {
    EXPECT_TRUE(read("ghe.example.com:\n    user: corp\n    oauth_token: gho_enterprise\n").empty());
    const auto broken = read("github.com:\n  - oauth_token: gho_x\n");
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].source.unusableReason, "~/.config/gh/hosts.yml is not in the expected format.");
    EXPECT_EQ(keyring->calls, 0);
}

TEST_F(GitHubCLICredentialsTest, FileFollowsGHConfigDirAndXDG) {
    EXPECT_EQ(GitHubCLICredentials::file(environmentAt(home.path())), home / ".config/gh/hosts.yml");
    EXPECT_EQ(GitHubCLICredentials::file(environmentAt(home.path(), {{"XDG_CONFIG_HOME", "/xdg"}})),
              "/xdg/gh/hosts.yml");
    EXPECT_EQ(GitHubCLICredentials::file(
                  environmentAt(home.path(), {{"GH_CONFIG_DIR", "/etc/gh-dev"}, {"XDG_CONFIG_HOME", "/xdg"}})),
              "/etc/gh-dev/hosts.yml");
}

}  // namespace
}  // namespace tallyglass
