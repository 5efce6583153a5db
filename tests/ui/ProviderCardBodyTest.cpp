// Which body the provider card picks for a status, and when Copilot asks for a token.

#include "model/ProviderStatus.h"
#include "ui/card/ProviderCardBody.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

ProviderStatus statusOf(bool loading, bool snapshot, bool error, bool auth = false, bool signedIn = false) {
    ProviderStatus status;
    if (signedIn) status.source = SignInSource{ProviderID::claude, SignInSourceKind::storedSession, "cookies.txt"};
    status.isLoading = loading;
    if (snapshot) status.snapshot = ProviderSnapshot{};
    if (error) status.error = "The service is unavailable.";
    status.errorIsAuth = auth;
    return status;
}

TEST(ProviderCardBodyTest, ChoiceFollowsTheOrderOfTheRules) {
    using B = ProviderCardBody;
    struct Row {
        const char* name;
        ProviderID provider;
        ProviderStatus status;
        bool needsToken;
        B expected;
    };
    const Row rows[] = {
        {"first launch", ProviderID::claude, {}, false, B::invitation},
        {"Copilot's idle content is the token entry", ProviderID::copilot, {}, false, B::tokenEntry},
        {"loading, nothing yet", ProviderID::cursor, statusOf(true, false, false), false, B::loadingRows},
        // Loading without a snapshot wins even over the token entry.
        {"loading beats token", ProviderID::copilot, statusOf(true, false, false), true, B::loadingRows},
        {"loading keeps the snapshot", ProviderID::openai, statusOf(true, true, false), false, B::snapshot},
        {"failure without snapshot", ProviderID::claude, statusOf(false, false, true), false, B::invitation},
        // Offline with a session in hand: the banner says it all, not "isn't connected".
        {"failure with a sign-in", ProviderID::claude, statusOf(false, false, true, false, true), false, B::nothing},
        {"refused sign-in", ProviderID::cursor, statusOf(false, false, true, true, true), false, B::invitation},
        {"failure over a snapshot", ProviderID::claude, statusOf(false, true, true), false, B::snapshot},
        {"token needed over a snapshot", ProviderID::copilot, statusOf(false, true, false), true, B::tokenEntry},
        {"Copilot auth failure", ProviderID::copilot, statusOf(false, false, true, true), true, B::tokenEntry},
        {"Copilot failure, token stored", ProviderID::copilot, statusOf(false, false, true), false, B::nothing},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(chooseProviderCardBody(row.provider, row.status, row.needsToken), row.expected) << row.name;
    }
}

TEST(ProviderCardBodyTest, OnlyALiveCopilotCardAsksForAToken) {
    const ProviderStatus fine;
    const ProviderStatus refused = statusOf(false, false, true, true);
    EXPECT_FALSE(needsGitHubToken(ProviderID::copilot, false, true, fine));
    EXPECT_TRUE(needsGitHubToken(ProviderID::copilot, false, false, fine));
    EXPECT_TRUE(needsGitHubToken(ProviderID::copilot, false, true, refused));
    // A preview never asks, whatever the keyring or the status say.
    EXPECT_FALSE(needsGitHubToken(ProviderID::copilot, true, false, refused));
    // Neither do the web-session services.
    EXPECT_FALSE(needsGitHubToken(ProviderID::claude, false, false, refused));
}

}  // namespace
}  // namespace tallyglass
