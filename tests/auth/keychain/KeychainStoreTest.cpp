#include "auth/KeychainError.h"
#include "auth/KeychainStore.h"

#include "PrivateBus.h"
#include "PromptWatch.h"
#include "TestKeyring.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tallyglass {
namespace {

constexpr char kKey[] = "github.pat";

std::optional<KeychainError> readError(const std::string& key) {
    try {
        KeychainStore::read(key);
    } catch (const KeychainError& error) {
        return error;
    }
    return std::nullopt;
}

// These tests wipe the token items of whatever keyring they reach, so they only run
// against the throwaway one of scripts/test-session.
class KeychainStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TestKeyring::inTestSession()) {
            GTEST_FAIL() << "run inside scripts/test-session: these tests clear keyring items";
        }
        TestKeyring::clear(kKey);
    }
    void TearDown() override {
        if (TestKeyring::inTestSession()) TestKeyring::clear(kKey);
    }
};

TEST_F(KeychainStoreTest, ReadingBeforeAnythingWasSavedIsNotFound) {
    const std::optional<KeychainError> error = readError(kKey);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), KeychainError::Kind::notFound);
    EXPECT_EQ(error->errorDescription(), "No token stored.");
}

TEST_F(KeychainStoreTest, EachSaveReplacesTheOneItemAndReadsBackExactly) {
    // The empty text is a stored value of its own, not a missing one.
    for (const std::string value : {"ghp_first", "", "t\u00f8ken \u2013 \u2713", "ghp_last"}) {
        SCOPED_TRACE(value);
        KeychainStore::save(kKey, value);
        EXPECT_EQ(KeychainStore::read(kKey), value);
        EXPECT_EQ(TestKeyring::itemCount(kKey), 1);
    }
}

// The Copilot adapter reads on worker threads while the panel reads on the UI thread;
// none of them runs a GLib main loop.
TEST_F(KeychainStoreTest, ReadsFromSeveralThreadsAtOnce) {
    KeychainStore::save(kKey, "ghp_shared");
    std::vector<std::string> results(4);
    std::vector<std::thread> readers;
    for (std::string& result : results) {
        readers.emplace_back([&result] {
            try {
                result = KeychainStore::read(kKey);
            } catch (const KeychainError& error) {
                result = error.errorDescription();
            }
        });
    }
    for (std::thread& reader : readers) reader.join();
    for (const std::string& result : results) EXPECT_EQ(result, "ghp_shared");
}

TEST_F(KeychainStoreTest, ItemsAreTheSameOnesSecretToolSees) {
    TestKeyring::secretToolStore(kKey, "ghp_storedByHand");
    EXPECT_EQ(KeychainStore::read(kKey), "ghp_storedByHand");

    // Saving replaces the hand-made item rather than adding a second one beside it.
    KeychainStore::save(kKey, "ghp_savedByUs");
    EXPECT_EQ(TestKeyring::itemCount(kKey), 1);
    EXPECT_EQ(TestKeyring::secretToolLookup(kKey), "ghp_savedByUs");
}

TEST_F(KeychainStoreTest, SecretThatIsNotUtf8TextIsUnreadable) {
    TestKeyring::storeRaw(kKey, "ghp_\xff\xfe", "application/octet-stream");
    const std::optional<KeychainError> error = readError(kKey);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), KeychainError::Kind::unreadable);
    EXPECT_EQ(error->errorDescription(), "The stored token could not be decoded.");
}

TEST_F(KeychainStoreTest, RemovingDeletesTheItemAndAMissingItemIsNoError) {
    KeychainStore::remove(kKey);
    KeychainStore::save(kKey, "ghp_gone");
    KeychainStore::remove(kKey);
    EXPECT_EQ(TestKeyring::itemCount(kKey), 0);
    EXPECT_EQ(readError(kKey), KeychainError::notFound());
}

class LockedKeychainStoreTest : public KeychainStoreTest {
protected:
    void TearDown() override {
        // The daemon outlives this test; every later test needs the keyring open.
        if (TestKeyring::inTestSession() && TestKeyring::defaultCollectionLocked()) {
            TestKeyring::unlockDefaultCollection();
        }
        KeychainStoreTest::TearDown();
    }
};

TEST_F(LockedKeychainStoreTest, LockedKeyringIsReportedAndNeitherUnlockedNorChanged) {
    KeychainStore::save(kKey, "ghp_kept");
    TestKeyring::lockDefaultCollection();
    PromptWatch watch;

    const std::optional<KeychainError> error = readError(kKey);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), KeychainError::Kind::aclMismatch);
    EXPECT_EQ(error->errorDescription(), "The system keyring is locked \u2014 unlock it, then refresh.");

    // Neither a save nor a removal may unlock (that needs a password prompt) or lose
    // the stored token.
    KeychainStore::save(kKey, "ghp_new");
    KeychainStore::remove(kKey);
    EXPECT_TRUE(TestKeyring::defaultCollectionLocked());
    EXPECT_EQ(readError(kKey), KeychainError::aclMismatch());
    EXPECT_EQ(watch.prompts(), 0);

    TestKeyring::unlockDefaultCollection();
    EXPECT_EQ(KeychainStore::read(kKey), "ghp_kept");
}

// libsecret keeps one connection per process, so each bus is tried in a fresh process
// (a "threadsafe" death test re-runs this binary). The statement prints what read()
// threw; save and remove run first and must neither throw nor crash.
std::string readFailureOn(const std::string& busAddress) {
    setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
    KeychainStore::save(kKey, "ghp_secret");
    KeychainStore::remove(kKey);
    const std::optional<KeychainError> error = readError(kKey);
    if (!error) return "read succeeded";
    const auto kind = error->kind();
    return (kind == KeychainError::Kind::denied        ? "denied: "
            : kind == KeychainError::Kind::unavailable ? "unavailable: "
                                                       : "other: ") +
           error->errorDescription();
}

// A bus without the service is a refusal; no bus at all (its socket gone, or nothing to
// autolaunch one with) means the Secret Service is not there to ask.
TEST(KeychainStoreWithoutSecretService, ReadReportsTheBusErrorAndItsNumber) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string failure;
            {
                PrivateBus bus;
                failure = readFailureOn(bus.address());
            }
            std::fputs(failure.c_str(), stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "denied: The system keyring refused access to the stored token \\(2002: The name "
        "org\\.freedesktop\\.secrets was not provided by any \\.service files\\)\\.");
    EXPECT_EXIT(
        {
            std::fputs(readFailureOn("unix:path=/nonexistent/bus").c_str(), stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "unavailable: The Secret Service is not available \\(Could not connect: No such file or "
        "directory\\)\\.");
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
            // GDBus looks for $XDG_RUNTIME_DIR/bus before it tries to autolaunch.
            setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
            const std::optional<KeychainError> error = readError(kKey);
            std::fputs(error && error->kind() == KeychainError::Kind::unavailable ? "unavailable" : "other", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^unavailable$");
}

}  // namespace
}  // namespace tallyglass
