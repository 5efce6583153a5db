#include "app/signin/SignInDiscovery.h"

#include "auth/CookieStore.h"
#include "auth/KeychainError.h"
#include "auth/tools/ToolSignIns.h"
#include "support/FileText.h"
#include "support/TemporaryFolder.h"

#include "ModelTestKit.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

// With no Secret Service at all, a broken file of the Copilot plug-in is what the user is
// told about, not the keyring that was never there; a keyring that answered (locked) is
// still the first reason, as it is the sign-in the user made here.
TEST(SignInDiscoveryTest, AMissingKeyringComesAfterTheToolsOwnReasons) {
    test::TemporaryFolder home("discovery");
    test::writeFile(home / ".config/github-copilot/apps.json", "{\"github.com:Iv1\": {\"oauth_token\": ");
    CookieStore cookies(home / "cookies.txt", nullptr);
    const auto tools = std::make_shared<ToolSignIns>(test::noTools(home.path()));

    const auto found = [&](KeychainError error) {
        return SignInDiscovery::finder(
            cookies, [error]() -> std::string { throw error; }, tools)(ProviderID::copilot);
    };
    const auto absent = found(KeychainError::unavailable(3000, "Cannot autolaunch D-Bus without X11 $DISPLAY"));
    ASSERT_EQ(absent.size(), 2u);
    EXPECT_EQ(absent[0].source.kind, SignInSourceKind::copilotPlugin);
    EXPECT_EQ(absent[0].source.unusableReason,
              "~/.config/github-copilot/apps.json is not valid JSON (truncated or damaged).");
    EXPECT_EQ(absent[1].source.kind, SignInSourceKind::storedToken);

    const auto locked = found(KeychainError::denied(-128, "locked"));
    ASSERT_EQ(locked.size(), 2u);
    EXPECT_EQ(locked[0].source.kind, SignInSourceKind::storedToken);
}

}  // namespace
}  // namespace tallyglass
