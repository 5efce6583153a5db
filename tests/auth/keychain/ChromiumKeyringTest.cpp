#include "auth/BrowserTestFiles.h"
#include "auth/browsers/ChromiumCookieReader.h"
#include "auth/browsers/SecretServiceKeySource.h"

#include "PrivateBus.h"
#include "PromptWatch.h"
#include "TestKeyring.h"

#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace tallyglass {
namespace {

using namespace browsertest;

// The schemas Chromium stores its cookie-key password under (and what the fixture's
// chromium run stored in its own throwaway keyring).
const SecretSchema* chromiumSchema(bool v2) {
    const auto make = [](const char* name) {
        SecretSchema s{};
        s.name = name;
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    };
    static const SecretSchema v1Schema = make("chrome_libsecret_os_crypt_password_v1");
    static const SecretSchema v2Schema = make("chrome_libsecret_os_crypt_password_v2");
    return v2 ? &v2Schema : &v1Schema;
}

void storeKeyPassword(bool v2, const char* application, const std::string& password) {
    GError* error = nullptr;
    secret_password_store_sync(chromiumSchema(v2), SECRET_COLLECTION_DEFAULT, "Chromium Safe Storage", password.c_str(),
                               nullptr, &error, "application", application, nullptr);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
}

void clearKeyPasswords() {
    for (const bool v2 : {false, true}) {
        for (const char* application : {"chromium", "chrome"}) {
            secret_password_clear_sync(chromiumSchema(v2), nullptr, nullptr, "application", application, nullptr);
        }
    }
}

CookieReadResult readV11(ChromiumKeySource& keys) {
    ChromiumCookieDecryptor decryptor("Chromium", "chromium", &keys);
    return ChromiumCookieReader::read(fixture("chromium-v11/Cookies"), decryptor);
}

std::string fixturePassword() { return fileText(fixture("chromium-v11/keyring-password")); }

// Stores and wipes Chromium key items, so only inside scripts/test-session.
class ChromiumKeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TestKeyring::inTestSession()) GTEST_FAIL() << "run inside scripts/test-session";
        clearKeyPasswords();
    }
    void TearDown() override {
        if (!TestKeyring::inTestSession()) return;
        if (TestKeyring::defaultCollectionLocked()) TestKeyring::unlockDefaultCollection();
        clearKeyPasswords();
    }
    SecretServiceKeySource keys;
};

TEST_F(ChromiumKeyringTest, DecryptsV11CookiesWithThePasswordFromEitherSchema) {
    for (const bool v2 : {true, false}) {
        SCOPED_TRACE(v2 ? "v2" : "v1");
        clearKeyPasswords();
        storeKeyPassword(v2, "chrome", "another browser's password");
        storeKeyPassword(v2, "chromium", fixturePassword());
        const auto result = readV11(keys);
        ASSERT_TRUE(result.ok()) << *result.error;
        ASSERT_EQ(result.cookies.size(), fixtureValues().size());
        for (const Cookie& cookie : result.cookies) EXPECT_EQ(cookie.value, fixtureValues().at(cookie.name));
    }
}

TEST_F(ChromiumKeyringTest, WrongMissingAndLockedKeysAreClearReasons) {
    const auto missing = readV11(keys);
    EXPECT_EQ(missing.error, "Chromium's cookie key is not in the keyring (no \"Chromium Safe Storage\" item).");

    storeKeyPassword(true, "chromium", "peanuts");
    const auto wrong = readV11(keys);
    EXPECT_EQ(wrong.error, "Chromium's cookies could not be decrypted with the key from the keyring (wrong key?).");

    clearKeyPasswords();
    storeKeyPassword(true, "chromium", fixturePassword());
    TestKeyring::lockDefaultCollection();
    PromptWatch watch;
    const auto locked = readV11(keys);
    EXPECT_EQ(locked.error, "The keyring holding Chromium's cookie key is locked \u2014 unlock it, then try again.");
    EXPECT_EQ(watch.prompts(), 0);
    EXPECT_TRUE(TestKeyring::defaultCollectionLocked());

    for (const auto* result : {&missing, &wrong, &locked}) {
        EXPECT_TRUE(result->cookies.empty());
        expectNoValueIn(*result->error);
        EXPECT_EQ(result->error->find(fixturePassword()), std::string::npos);
    }
}

// libsecret keeps one connection per process, so a bus without a keyring is tried in a
// fresh process (a "threadsafe" death test re-runs this binary).
TEST(ChromiumKeyringWithoutSecretService, SaysNoKeyringOrKWallet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto failureOnPrivateBus = [](const char* desktop) {
        std::string failure;
        {
            PrivateBus bus;
            ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
            ::setenv("XDG_CURRENT_DESKTOP", desktop, 1);
            SecretServiceKeySource keys;
            failure = readV11(keys).error.value_or("read succeeded");
        }
        std::fputs(failure.c_str(), stderr);
        std::exit(0);
    };
    EXPECT_EXIT(failureOnPrivateBus("GNOME"), ::testing::ExitedWithCode(0),
                "^No keyring \\(Secret Service\\) is running, so Chromium's cookie key cannot be read\\.$");
    EXPECT_EXIT(failureOnPrivateBus("KDE"), ::testing::ExitedWithCode(0),
                "^Chromium's cookie key is kept in KWallet, which tallyglass cannot read yet\\.$");
}

}  // namespace
}  // namespace tallyglass
