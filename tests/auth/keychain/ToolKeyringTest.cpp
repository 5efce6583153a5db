#include "auth/tools/GitHubCLICredentials.h"
#include "auth/tools/ToolKeyring.h"

#include "PrivateBus.h"
#include "TestKeyring.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tallyglass {
namespace {

// Stores an item the way the GitHub CLI's keyring library does: attributes service and
// username, nothing else, in the default collection.
void storeAsGitHubCLI(const std::string& username, const std::string& secret) {
    const std::string command = "secret-tool store --label=\"Password for '" + username +
                                "' on 'gh:github.com'\" service gh:github.com username '" + username + "'";
    FILE* pipe = popen(command.c_str(), "w");
    ASSERT_TRUE(pipe);
    std::fwrite(secret.data(), 1, secret.size(), pipe);
    ASSERT_EQ(pclose(pipe), 0) << command;
}

void clearGitHubCLIItems() {
    for (const char* username : {"octocat", "''"}) {
        // Nothing to clear is as good as cleared: the status does not matter.
        (void)!std::system(
            ("secret-tool clear service gh:github.com username " + std::string(username) + " 2>/dev/null").c_str());
    }
}

class ToolKeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TestKeyring::inTestSession())
            GTEST_FAIL() << "run inside scripts/test-session: these tests store keyring items";
        clearGitHubCLIItems();
    }
    void TearDown() override {
        if (!TestKeyring::inTestSession()) return;
        if (TestKeyring::defaultCollectionLocked()) TestKeyring::unlockDefaultCollection();
        clearGitHubCLIItems();
    }

    static std::optional<ToolCredential> credentialFor(const std::string& login) {
        ToolEnvironment environment{.keyring = &ToolKeyring::lookup};
        return GitHubCLICredentials::keyringCredential(GitHubCLICredentials::Hosts{.login = login}, environment);
    }
};

TEST_F(ToolKeyringTest, ReadsTheGitHubCLIsItemInBothEncodings) {
    EXPECT_FALSE(ToolKeyring::lookup("gh:github.com", "octocat").secret);
    EXPECT_FALSE(credentialFor("octocat"));

    storeAsGitHubCLI("octocat", "gho_plainFromKeyring");
    EXPECT_EQ(ToolKeyring::lookup("gh:github.com", "octocat").secret, "gho_plainFromKeyring");
    EXPECT_EQ(credentialFor("octocat")->secret, "gho_plainFromKeyring");

    clearGitHubCLIItems();
    storeAsGitHubCLI("octocat", "go-keyring-base64:Z2hvX2tleXJpbmdFbmNvZGVk");
    const auto credential = credentialFor("octocat");
    ASSERT_TRUE(credential);
    EXPECT_EQ(credential->secret, "gho_keyringEncoded");
    EXPECT_EQ(credential->source.place, "keyring: gh:github.com (octocat)");
    // Another login's item is not this one.
    EXPECT_FALSE(ToolKeyring::lookup("gh:github.com", "hubot").secret);
}

TEST_F(ToolKeyringTest, ALockedKeyringIsReportedNeverUnlocked) {
    storeAsGitHubCLI("octocat", "gho_plainFromKeyring");
    TestKeyring::lockDefaultCollection();
    const KeyringAnswer answer = ToolKeyring::lookup("gh:github.com", "octocat");
    EXPECT_FALSE(answer.secret);
    EXPECT_EQ(answer.problem, "The keyring holding the GitHub CLI's token is locked — unlock it, then refresh.");
    EXPECT_TRUE(TestKeyring::defaultCollectionLocked());
    const auto credential = credentialFor("octocat");
    ASSERT_TRUE(credential);
    EXPECT_FALSE(credential->source.usable());
}

TEST_F(ToolKeyringTest, NoSecretServiceIsAReasonNotAHang) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string problem;
            {
                PrivateBus bus;
                ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
                problem = ToolKeyring::lookup("gh:github.com", "octocat").problem.value_or("none");
            }
            std::fputs(problem.c_str(), stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "No keyring \\(Secret Service\\) is running");
}

}  // namespace
}  // namespace tallyglass
