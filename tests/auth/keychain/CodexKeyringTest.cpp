#include "auth/tools/CodexKeyringCredentials.h"
#include "auth/tools/ToolKeyring.h"

#include "TestKeyring.h"
#include "support/Base64URL.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tallyglass {
namespace {

// A JSON Web Token of these claims (unpadded base64url parts; the signature is not checked).
std::string jwt(const nlohmann::json& claims) {
    return test::base64URL(R"({"alg":"RS256","typ":"JWT"})") + "." + test::base64URL(claims.dump()) + ".c2ln";
}

const std::string codexHome = "/tmp/tallyglass-codex-keyring-test-home";

// Stores an item as the Codex CLI's keyring library does on Linux: attributes service,
// username and target, in the default collection.
void storeAsCodex(const std::string& username, const std::string& secret) {
    const std::string command =
        "secret-tool store --label='Codex Auth' service 'Codex Auth' username '" + username + "' target default";
    FILE* pipe = popen(command.c_str(), "w");
    ASSERT_TRUE(pipe);
    std::fwrite(secret.data(), 1, secret.size(), pipe);
    ASSERT_EQ(pclose(pipe), 0) << command;
}

void clearCodexItems() {
    // Nothing to clear is as good as cleared: the status does not matter.
    (void)!std::system("secret-tool clear service 'Codex Auth' 2>/dev/null");
}

class CodexKeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TestKeyring::inTestSession())
            GTEST_FAIL() << "run inside scripts/test-session: these tests store keyring items";
        clearCodexItems();
    }
    void TearDown() override {
        if (!TestKeyring::inTestSession()) return;
        if (TestKeyring::defaultCollectionLocked()) TestKeyring::unlockDefaultCollection();
        clearCodexItems();
    }

    static CodexKeyringCredentials::Reading read() {
        return CodexKeyringCredentials::read(codexHome, ToolEnvironment{.keyring = &ToolKeyring::lookup});
    }

    static std::string key() { return CodexKeyringCredentials::key(codexHome); }
    static std::string accessToken() {
        return jwt({{"exp", 4102444800},
                    {"email", "dev@example.com"},
                    {"https://api.openai.com/auth", {{"chatgpt_plan_type", "plus"}}}});
    }
};

TEST_F(CodexKeyringTest, ReadsBothLayoutsFromTheSecretService) {
    EXPECT_FALSE(read().credential);

    // The older layout: the whole auth.json in the item named by the key.
    storeAsCodex(key(),
                 nlohmann::json{{"tokens", {{"access_token", accessToken()}, {"account_id", "acct-old"}}}}.dump());
    auto found = read();
    ASSERT_TRUE(found.credential);
    EXPECT_TRUE(found.credential->source.usable());
    EXPECT_EQ(found.credential->accountID, "acct-old");

    // The current layout wins over it: the active revision names the parts.
    storeAsCodex(key() + "|v2|active", "r2");
    storeAsCodex(key() + "|v2|r2|tokens.access_token", accessToken());
    storeAsCodex(key() + "|v2|r2|tokens.account_id", "acct-v2");
    storeAsCodex(key() + "|v2|r2|tokens.refresh_token", "rt_must_stay_in_the_keyring");
    storeAsCodex(key() + "|v2|r2|manifest", R"({"version":2})");
    found = read();
    ASSERT_TRUE(found.credential);
    EXPECT_TRUE(found.answered);
    EXPECT_EQ(found.credential->secret, accessToken());
    EXPECT_EQ(found.credential->accountID, "acct-v2");
    EXPECT_EQ(found.credential->source.account, "dev@example.com");
    EXPECT_EQ(found.credential->source.plan, "plus");
    EXPECT_EQ(found.credential->source.place, "keyring: Codex Auth (" + key() + ")");
}

TEST_F(CodexKeyringTest, ALockedKeyringIsSaidAsSuchNeverUnlocked) {
    storeAsCodex(key() + "|v2|active", "r2");
    storeAsCodex(key() + "|v2|r2|tokens.access_token", accessToken());
    TestKeyring::lockDefaultCollection();
    const auto found = read();
    ASSERT_TRUE(found.credential);
    EXPECT_FALSE(found.answered);
    EXPECT_TRUE(found.credential->secret.empty());
    EXPECT_EQ(found.credential->source.unusableReason,
              "The keyring holding the Codex CLI's sign-in is locked — unlock it, then refresh.");
    EXPECT_TRUE(TestKeyring::defaultCollectionLocked());
}

}  // namespace
}  // namespace tallyglass
