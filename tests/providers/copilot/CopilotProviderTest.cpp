// The adapter end to end: its token from the real keyring of the test session
// (run under scripts/test-session), one request through libcurl to a loopback server.

#include "providers/copilot/CopilotProvider.h"

#include "auth/KeychainError.h"
#include "auth/KeychainStore.h"
#include "model/ProviderError.h"
#include "net/HTTPSession.h"
#include "net/RawCapture.h"
#include "support/LoopbackServer.h"
#include "support/TestDataHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

using test::LoopbackServer;
using test::Reply;

const std::string userPath = "/copilot_internal/user";
const std::string secretToken = "ghp_TallyglassTestToken0123456789abcdef";
const Date fetchTime = Date::fromTimeIntervalSince1970(1749979800);  // 2025-06-15T09:30:00Z

std::string everyCaptureText() {
    std::string all;
    if (!std::filesystem::exists(RawCapture::dir())) return all;
    for (const auto& entry : std::filesystem::directory_iterator(RawCapture::dir())) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        all += entry.path().filename().string() + "\n" + text.str();
    }
    return all;
}

class CopilotProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::testDataHome();
        std::filesystem::remove_all(RawCapture::dir());
        KeychainStore::remove(std::string(KeychainStore::gitHubTokenKey));
        provider.http.wait = [](double, std::stop_token) {};
        provider.now = [] { return fetchTime; };
    }
    void TearDown() override { KeychainStore::remove(std::string(KeychainStore::gitHubTokenKey)); }

    void storeToken(const std::string& token) {
        KeychainStore::save(std::string(KeychainStore::gitHubTokenKey), token);
        ASSERT_EQ(KeychainStore::read(std::string(KeychainStore::gitHubTokenKey)), token)
            << "the keyring did not keep the token: run inside scripts/test-session";
    }

    // What the sign-in chain hands the adapter for the keyring's token: the text as stored,
    // or nothing when there is none.
    static SignInCredential stored() {
        try {
            return SignInCredential::storedToken(KeychainStore::read(std::string(KeychainStore::gitHubTokenKey)));
        } catch (const KeychainError&) {
            return SignInCredential::storedToken({});
        }
    }

    ProviderError fetchError() {
        try {
            provider.fetchSnapshot(stored(), {});
        } catch (const ProviderError& error) {
            return error;
        }
        ADD_FAILURE() << "the fetch succeeded";
        return ProviderError::invalidResponse();
    }

    LoopbackServer server;
    CopilotProvider provider{std::make_shared<HTTPSession>(), server.url()};
};

TEST_F(CopilotProviderTest, SendsTheStoredTokenAndMapsTheAnswer) {
    storeToken(secretToken);
    server.serveFixture(userPath, "copilot/user_business.json");

    const ProviderSnapshot snapshot = provider.fetchSnapshot(stored(), {});

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, userPath);
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[0].header("Authorization"), "token " + secretToken);
    EXPECT_EQ(requests[0].headerCount("Authorization"), 1u);
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].header("Cookie"), std::nullopt);

    EXPECT_EQ(snapshot.provider, ProviderID::copilot);
    EXPECT_EQ(snapshot.plan, "Business");
    EXPECT_EQ(snapshot.accountLabel, "octocat");
    EXPECT_EQ(snapshot.cycleStart, Date::fromTimeIntervalSince1970(1748736000));  // 2025-06-01
    EXPECT_EQ(snapshot.cycleEnd, Date::fromTimeIntervalSince1970(1751328000));    // 2025-07-01
    EXPECT_EQ(snapshot.fetchedAt, fetchTime);

    std::vector<std::string> labels;
    for (const QuotaWindow& w : snapshot.windows) labels.push_back(w.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Premium requests", "Chat", "Code completions", "Agent Sessions",
                                                "Premium Models"}));
    const QuotaWindow& premium = snapshot.windows.at(0);
    EXPECT_EQ(premium.used, 180);
    EXPECT_EQ(premium.limit, 300);
    EXPECT_DOUBLE_EQ(premium.usedFraction.value_or(-1), 0.6);
    EXPECT_EQ(premium.resetsAt, snapshot.cycleEnd);
    EXPECT_EQ(premium.overage, (Overage{.count = 4, .permitted = true, .entitlement = std::nullopt}));
    const QuotaWindow& chat = snapshot.windows.at(1);
    EXPECT_TRUE(chat.isUnlimited);
    EXPECT_EQ(chat.usedFraction, std::nullopt);
    EXPECT_EQ(chat.limit, std::nullopt);
    // An unlimited quota never drives the headline figure.
    ASSERT_NE(snapshot.mostConstrainedWindow(), nullptr);
    EXPECT_EQ(snapshot.mostConstrainedWindow()->label, "Premium requests");

    std::vector<std::string> chips;
    for (const ProviderCapability& c : snapshot.capabilities) {
        chips.push_back(c.label + (c.isEnabled ? "+" : "-"));
    }
    EXPECT_EQ(chips, (std::vector<std::string>{"Chat+", "CLI+", "MCP-", "Desktop app+", "Preview features-"}));
    EXPECT_EQ(snapshot.notes, std::vector<std::string>{"via acme-corp"});
    ASSERT_TRUE(snapshot.usageDetails.has_value());
    ASSERT_EQ(snapshot.usageDetails->size(), 1u);
    EXPECT_EQ(snapshot.usageDetails->at(0).rows.at(0).value, "Enabled");

    EXPECT_EQ(snapshot.toJSONText().find(secretToken), std::string::npos);
}

TEST_F(CopilotProviderTest, TokenBasedBillingCountsCreditsAndMoney) {
    storeToken(secretToken);
    server.serveFixture(userPath, "copilot/user_token_billing.json");

    const ProviderSnapshot snapshot = provider.fetchSnapshot(stored(), {});

    EXPECT_EQ(snapshot.plan, "Pro+");
    // 31 March less one month is the last day of February.
    EXPECT_EQ(snapshot.cycleStart, Date::fromTimeIntervalSince1970(1740700800));  // 2025-02-28
    ASSERT_EQ(snapshot.windows.size(), 2u);
    const QuotaWindow& credits = snapshot.windows[0];
    EXPECT_EQ(credits.label, "Included AI credits");
    EXPECT_EQ(credits.unit, QuotaUnit::credits);
    EXPECT_EQ(credits.used, 40);
    EXPECT_EQ(credits.limit, std::nullopt);
    EXPECT_NEAR(credits.usedFraction.value_or(-1), 0.4, 1e-12);
    EXPECT_EQ(snapshot.notes, (std::vector<std::string>{"Token-based billing", "3 orgs"}));
    ASSERT_TRUE(snapshot.usageDetails.has_value());
    ASSERT_EQ(snapshot.usageDetails->size(), 1u);
    std::vector<std::string> rows;
    for (const UsageStat& r : snapshot.usageDetails->at(0).rows) rows.push_back(r.label + "=" + r.value);
    EXPECT_EQ(rows, (std::vector<std::string>{"Additional usage=Enabled", "Additional spend=$12.34",
                                              "Additional budget=$50.00"}));
}

TEST_F(CopilotProviderTest, FailuresAndTheirTexts) {
    struct Case {
        const char* name;
        Reply reply;
        ProviderError expected;
    };
    const auto fixture = [](const std::string& file) {
        std::ifstream in(std::string(TALLYGLASS_FIXTURES) + "/copilot/" + file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const Case cases[] = {
        {"no quota", Reply{.status = 200, .body = fixture("user_no_quota.json")},
         ProviderError::notEntitled("No Copilot quota data for this account — is Copilot enabled?")},
        {"rejected token", Reply{.status = 401, .body = R"({"message": "Bad credentials"})"},
         ProviderError::authRequired("Bad credentials — click Connect to sign in again.")},
        {"a seat the organization turned off",
         Reply{.status = 403, .body = R"({"message": "Copilot is disabled for your organization."})"},
         ProviderError::httpError(403, "Copilot is disabled for your organization.")},
        {"changed format", Reply{.status = 200, .body = fixture("user_malformed.json")},
         ProviderError::parseFailed("Copilot response format changed (copilot_internal_user).")},
        {"unreadable reset date",
         Reply{.status = 200, .body = R"({"quota_reset_date_utc": "soon", "quota_snapshots": {}})"},
         ProviderError::parseFailed("Copilot response format changed (copilot_internal_user).")},
    };
    storeToken(secretToken);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply(userPath, c.reply);
        const ProviderError error = fetchError();
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(error.errorDescription().find(secretToken), std::string::npos);
    }
    // Each failure was asked once (none of them is retried) and left a capture, never
    // with the token in it.
    EXPECT_EQ(server.requests(userPath).size(), std::size(cases));
    const std::string captures = everyCaptureText();
    EXPECT_NE(captures.find("HTTP401-copilot_internal_user"), std::string::npos);
    EXPECT_EQ(captures.find(secretToken), std::string::npos);
}

// `echo tok | secret-tool store …` stores the newline with the token.
TEST_F(CopilotProviderTest, WhitespaceAroundTheStoredTokenIsNotSent) {
    server.serveFixture(userPath, "copilot/user_business.json");
    for (const std::string& text : {secretToken + "\n", "  " + secretToken + "\r\n", "\t" + secretToken + " "}) {
        storeToken(text);
        EXPECT_EQ(provider.fetchSnapshot(stored(), {}).plan, "Business");
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) EXPECT_EQ(request.header("Authorization"), "token " + secretToken);
}

TEST_F(CopilotProviderTest, MissingOrUnsendableTokenAsksForOneWithoutARequest) {
    server.serveFixture(userPath, "copilot/user_business.json");
    EXPECT_EQ(fetchError(), ProviderError::authRequired("Add a GitHub token to track Copilot usage."));

    // A line break would end the Authorization header early; such a token is never sent.
    storeToken("ghp_abc\r\nX-Injected: 1");
    EXPECT_EQ(fetchError(),
              ProviderError::authRequired("The stored token could not be decoded. Re-enter your GitHub token."));

    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tallyglass
