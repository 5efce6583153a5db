#pragma once

#include <string>
#include <string_view>

namespace tallyglass {

// Reaches the test session's keyring directly (libsecret and secret-tool, not
// KeychainStore), to set up and inspect what KeychainStore has to cope with.
class TestKeyring {
public:
    TestKeyring() = delete;

    // True inside scripts/test-session, whose throwaway keyring these tests may wipe.
    static bool inTestSession();

    // Items with service "app.tallyglass" and this account, locked ones included.
    static int itemCount(const std::string& key);
    static void clear(const std::string& key);
    // Stores bytes as they are, with any content type, in the default collection.
    static void storeRaw(const std::string& key, std::string_view bytes, const char* contentType);

    static void secretToolStore(const std::string& key, const std::string& value);
    static std::string secretToolLookup(const std::string& key);

    static bool defaultCollectionLocked();
    static void lockDefaultCollection();
    // Unlocks with the login password of scripts/test-session, without any prompt.
    static void unlockDefaultCollection();
};

}  // namespace tallyglass
