// The Copilot card against the real Secret Service of the test session (scripts/
// test-session): the token typed into the card lands in the keyring item the Copilot
// adapter reads, and Disconnect removes it again.

#include "ProviderCardTestKit.h"

#include "auth/KeychainStore.h"
#include "ui/card/GitHubTokenEntry.h"
#include "ui/card/GitHubTokenField.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tallyglass {
namespace {

using test::pumpUntil;

class ProviderCardKeyringTest : public ::testing::Test, public test::ProviderCardTestBase {
protected:
    void SetUp() override {
        if (std::getenv("TALLYGLASS_TEST_SESSION") == nullptr) {
            GTEST_FAIL() << "run inside scripts/test-session: this test stores and removes a keyring item";
        }
        KeychainStore::remove("github.pat");
    }
    void TearDown() override {
        if (std::getenv("TALLYGLASS_TEST_SESSION") != nullptr) KeychainStore::remove("github.pat");
    }

    static bool tokenStored(const std::string& expected) {
        try {
            return KeychainStore::read("github.pat") == expected;
        } catch (const KeychainError&) {
            return false;
        }
    }
};

TEST_F(ProviderCardKeyringTest, TokenGoesIntoTheKeyringAndDisconnectTakesItOut) {
    fakes[ProviderID::copilot] = std::make_shared<test::ScriptedProvider>(ProviderID::copilot);
    AppModel::AccountStores stores;  // the real keyring removal
    stores.tools = [this] { return test::noTools(cookies.cookiesFile().parent_path()); };
    stores.clearBrowserProfile = [](ProviderID, std::function<void()> cleared) { cleared(); };
    AppModel model(std::nullopt, *settings, cookies, ProviderTable{{ProviderID::copilot, fakes[ProviderID::copilot]}},
                   clock, stores);

    test::PanelBackdrop root;
    ThemeScope::install(&root, AppTheme::aurora);
    auto* card = new ProviderCard(model, ProviderID::copilot, &root);  // the system's keyring and browser
    root.show();
    ASSERT_TRUE(settled(*card));
    ASSERT_EQ(card->bodyKind(), ProviderCardBody::tokenEntry);

    auto* entry = qobject_cast<GitHubTokenEntry*>(card->body());
    ASSERT_NE(entry, nullptr);
    // Pasted as copied from a terminal: the line break and spaces around it are not kept.
    entry->field()->lineEdit()->insert(QStringLiteral(" ghp_fromTheCard \n"));
    QTest::keyClick(entry->field()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return fakes[ProviderID::copilot]->calls() == 1; }));
    EXPECT_TRUE(tokenStored("ghp_fromTheCard"));

    fakes[ProviderID::copilot]->succeed(0, test::snapshotOf(ProviderID::copilot, 0.2, clock->current));
    ASSERT_TRUE(
        pumpUntil([&] { return card->bodyKind() == ProviderCardBody::snapshot && card->actionItems().size() == 2; }));

    card->actionItems().back().action();  // Disconnect
    ASSERT_TRUE(pumpUntil([&] { return card->bodyKind() == ProviderCardBody::tokenEntry; }));
    EXPECT_FALSE(tokenStored("ghp_fromTheCard"));
    ASSERT_TRUE(pumpUntil([&] { return card->actionItems().size() == 1; }));
}

}  // namespace
}  // namespace tallyglass
