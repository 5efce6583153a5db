#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "auth/MemoryCookieJar.h"
#include "support/FileText.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

Cookie cookie(std::string name, std::string domain, std::string path = "/", std::string value = "v") {
    return Cookie{std::move(name), std::move(value), std::move(domain), std::move(path), false, false, {}};
}

std::set<std::string> namesOf(const std::vector<Cookie>& cookies) {
    std::set<std::string> names;
    for (const auto& c : cookies) names.insert(c.name);
    return names;
}

class CookieStoreTest : public ::testing::Test {
protected:
    const test::TemporaryFolder folder{"cookiestore"};
    const fs::path& dir = folder.path();
    const fs::path file = dir / "tallyglass" / "cookies.txt";
    std::shared_ptr<MemoryCookieJar> jar = std::make_shared<MemoryCookieJar>();
};

TEST(CookieMatchingTest, DomainAndPathRules) {
    struct Case {
        const char* domain;
        const char* path;
        const char* url;
        bool belongs;
    };
    const Case cases[] = {
        {".claude.ai", "/", "https://claude.ai/api", true},
        {".claude.ai", "/", "https://a.claude.ai/api", true},
        {".claude.ai", "/", "https://xclaude.ai/api", false},
        {"claude.ai", "/", "https://claude.ai/api", true},
        {"claude.ai", "/", "https://a.claude.ai/api", true},  // no leading dot still reaches subdomains
        {"claude.ai", "/", "https://xclaude.ai/api", false},
        {"a.claude.ai", "/", "https://claude.ai/", false},
        {".Claude.AI", "/", "https://CLAUDE.ai/", true},
        {"claude.ai", "/api", "https://claude.ai/api/usage", true},
        {"claude.ai", "/api", "https://claude.ai/apiary", true},  // plain-text prefix
        {"claude.ai", "/api", "https://claude.ai/ap", false},
        {"claude.ai", "/", "https://claude.ai", true},  // empty path reads as "/"
        {"claude.ai", "/api", "https://claude.ai", false},
        {"claude.ai", "/", "https://claude.ai?x=/api", true},
        {"claude.ai", "/", "mailto:someone@claude.ai", false},  // no host
        {"claude.ai", "/", "not a url", false},
        {"", "/", "https://claude.ai./", false},
        {"[::1]", "/", "http://[::1]:8080/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CookieStore::belongsToURL(cookie("n", c.domain, c.path), c.url), c.belongs)
            << c.domain << " " << c.path << " " << c.url;
    }
}

TEST_F(CookieStoreTest, JarCookiesForAURLInJarOrderIgnoringExpiryAndFlags) {
    Cookie expired = cookie("expired", ".claude.ai", "/", "old");
    expired.expires = 1;  // 1970
    expired.secure = true;
    expired.httpOnly = true;
    jar->setCookie(cookie("lastActiveOrg", "claude.ai", "/", "org-1"));
    jar->setCookie(cookie("other", "cursor.com"));
    jar->setCookie(expired);
    jar->setCookie(cookie("lastActiveOrg", ".claude.ai", "/", "org-2"));
    CookieStore store(file, jar);

    const auto found = store.cookies("http://claude.ai/api/organizations");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].value, "org-1");
    EXPECT_EQ(found[1].name, "expired");
    EXPECT_EQ(found[2].value, "org-2");

    // value() reads the shared storage, which a sync fills from the jar.
    EXPECT_EQ(store.value("lastActiveOrg", "https://claude.ai/"), std::nullopt);
    store.syncToSharedStorage();
    EXPECT_EQ(store.value("lastActiveOrg", "https://claude.ai/"), "org-1");
    EXPECT_EQ(store.value("lastactiveorg", "https://claude.ai/"), std::nullopt);
    EXPECT_EQ(store.value("lastActiveOrg", "https://cursor.com/"), std::nullopt);
}

TEST_F(CookieStoreTest, CookieHeaderComesFromTheSharedStorage) {
    Cookie expired = cookie("b", "claude.ai", "/", "2");
    expired.expires = 1;
    jar->setCookie(cookie("a", ".claude.ai", "/", "1"));
    jar->setCookie(expired);
    jar->setCookie(cookie("c", "cursor.com", "/", "3"));
    CookieStore store(file, jar);

    EXPECT_EQ(store.cookieHeader("https://claude.ai/api"), "") << "nothing synced yet";
    store.syncToSharedStorage();
    EXPECT_EQ(store.cookieHeader("https://claude.ai/api"), "a=1; b=2");
    EXPECT_EQ(store.cookieHeader("https://cursor.com/api"), "c=3");
    EXPECT_EQ(store.cookieHeader("https://github.com/"), "");
    EXPECT_EQ(store.cookieHeader("garbage"), "");
}

TEST_F(CookieStoreTest, ClearSessionDeletesFromJarAndSharedStorage) {
    const std::vector<Cookie> everything{
        cookie("claude", "claude.ai"),         cookie("claudeDot", ".claude.ai"),
        cookie("claudeSub", "a.claude.ai"),    cookie("notClaude", "xclaude.ai"),
        cookie("anthropic", ".anthropic.com"), cookie("chatgpt", ".chatgpt.com"),
        cookie("openai", "auth.openai.com"),   cookie("oaistatic", "cdn.oaistatic.com"),
        cookie("cursor", "cursor.com"),        cookie("github", "github.com"),
    };
    struct Case {
        ProviderID provider;
        std::set<std::string> deleted;
        // A token service has no web session to clear, so nobody is told.
        bool observed;
    };
    const Case cases[] = {
        {ProviderID::claude, {"claude", "claudeDot", "claudeSub", "anthropic"}, true},
        {ProviderID::copilot, {}, false},
        {ProviderID::cursor, {"cursor"}, true},
        {ProviderID::openai, {"chatgpt", "openai", "oaistatic"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.provider)));
        fs::remove_all(file.parent_path());
        auto caseJar = std::make_shared<MemoryCookieJar>(everything);
        CookieStore store(file, caseJar);
        store.syncToSharedStorage();
        std::vector<ProviderID> cleared;
        store.addSessionClearedObserver([&](ProviderID provider) { cleared.push_back(provider); });

        store.clearSession(c.provider);

        std::set<std::string> expected = namesOf(everything);
        for (const auto& name : c.deleted) expected.erase(name);
        EXPECT_EQ(namesOf(caseJar->allCookies()), expected);
        EXPECT_EQ(namesOf(*store.sharedCookies()), expected);
        EXPECT_EQ(namesOf(CookiesFile::read(file)), expected) << "cookies.txt not rewritten";
        EXPECT_EQ(cleared, c.observed ? std::vector<ProviderID>{c.provider} : std::vector<ProviderID>{});
    }
}

TEST_F(CookieStoreTest, SyncReplacesServiceCookiesAndKeepsOthers) {
    // cookies.txt from an earlier run: a service session the browser has since dropped,
    // and cookies of an unrelated site.
    ASSERT_TRUE(CookiesFile::write(file, {cookie("gone", ".chatgpt.com"), cookie("stale", "example.org"),
                                          cookie("kept", "example.org", "/", "old")}));
    jar->setCookie(cookie("kept", "example.org", "/", "new"));
    jar->setCookie(cookie("sessionKey", ".claude.ai", "/", "sk"));
    CookieStore store(file, jar);
    ASSERT_EQ(store.cookieHeader("https://chatgpt.com/"), "gone=v");

    store.syncToSharedStorage();

    const std::vector<Cookie> expected{cookie("stale", "example.org"), cookie("kept", "example.org", "/", "new"),
                                       cookie("sessionKey", ".claude.ai", "/", "sk")};
    EXPECT_EQ(*store.sharedCookies(), expected);
    EXPECT_EQ(store.cookieHeader("https://chatgpt.com/"), "");
    // The next launch (or the sign-in helper) sees the same storage.
    EXPECT_EQ(CookieStore(file, nullptr).sharedCookies()->size(), 3u);
    EXPECT_EQ(CookiesFile::read(file), expected);
}

TEST_F(CookieStoreTest, WithoutAJarSyncKeepsTheFileAndClearStillWorks) {
    const std::vector<Cookie> saved{cookie("sessionKey", ".claude.ai"), cookie("token", "cursor.com")};
    ASSERT_TRUE(CookiesFile::write(file, saved));
    CookieStore store(file, nullptr);

    store.syncToSharedStorage();
    EXPECT_EQ(CookiesFile::read(file), saved);
    EXPECT_TRUE(store.cookies("https://claude.ai/").empty());

    store.clearSession(ProviderID::claude);
    EXPECT_EQ(namesOf(CookiesFile::read(file)), std::set<std::string>{"token"});
}

TEST_F(CookieStoreTest, ReloadPicksUpAnotherWriterAndSurvivesCorruption) {
    CookieStore store(file, jar);
    EXPECT_TRUE(store.sharedCookies()->empty());

    test::writeFile(file, "claude.ai\tFALSE\t/\tTRUE\t0\tsessionKey\tsk\n" + std::string("\0\x01garbage\n", 10) +
                              "cursor.com\tFALSE\t/\tTR");
    store.reload();
    EXPECT_EQ(store.cookieHeader("https://claude.ai/"), "sessionKey=sk");

    fs::remove(file);
    store.reload();
    EXPECT_EQ(store.cookieHeader("https://claude.ai/"), "");
}

TEST_F(CookieStoreTest, TemporariesLeftByKilledWritersGoWhenTheStoreOpens) {
    ASSERT_TRUE(CookiesFile::write(file, {cookie("sessionKey", ".claude.ai", "/", "sk")}));
    const auto putAged = [&](const std::string& name, int secondsOld) {
        test::writeFile(file.parent_path() / name, "claude.ai\tFALSE\t/\tTRUE\t0\tsessionKey\told\n");
        fs::last_write_time(file.parent_path() / name,
                            fs::file_time_type::clock::now() - std::chrono::seconds(secondsOld));
    };
    putAged(".cookies.txt.a1B2c3", 3600);
    putAged(".cookies.txt.young1", 5);  // perhaps a live writer's

    CookieStore store(file, jar);
    EXPECT_EQ(store.cookieHeader("https://claude.ai/"), "sessionKey=sk");
    EXPECT_FALSE(fs::exists(file.parent_path() / ".cookies.txt.a1B2c3"));
    EXPECT_TRUE(fs::exists(file.parent_path() / ".cookies.txt.young1"));
}

TEST_F(CookieStoreTest, UnwritableFileStillChangesTheSessionInMemory) {
    test::writeFile(dir / "plain", "x");
    jar->setCookie(cookie("sessionKey", ".claude.ai", "/", "sk"));
    CookieStore store(dir / "plain" / "cookies.txt", jar);

    store.syncToSharedStorage();
    EXPECT_EQ(store.cookieHeader("https://claude.ai/"), "sessionKey=sk");
    store.clearSession(ProviderID::claude);
    EXPECT_EQ(store.cookieHeader("https://claude.ai/"), "");
}

TEST_F(CookieStoreTest, CookieHeaderNeverCarriesALineBreak) {
    jar->setCookie(cookie("ok", "claude.ai", "/", "1"));
    jar->setCookie(cookie("bad", "claude.ai", "/", "x\r\nX-Injected: 1"));
    CookieStore store(file, jar);
    store.syncToSharedStorage();
    EXPECT_EQ(store.cookieHeader("https://claude.ai/"), "ok=1");
}

TEST_F(CookieStoreTest, WorkersReadWhileTheMainThreadSyncs) {
    auto first = std::make_shared<MemoryCookieJar>(std::vector{cookie("a", "claude.ai", "/", "1")});
    auto second = std::make_shared<MemoryCookieJar>(
        std::vector{cookie("a", "claude.ai", "/", "2"), cookie("b", "claude.ai", "/", "3")});
    CookieStore store(file, first);
    store.syncToSharedStorage();

    std::atomic<bool> done = false;
    std::atomic<int> unexpected = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i) {
        workers.emplace_back([&] {
            while (!done) {
                const std::string header = store.cookieHeader("https://claude.ai/api");
                if (header != "a=1" && header != "a=2; b=3") ++unexpected;
            }
        });
    }
    for (int i = 0; i < 50; ++i) {
        store.setBrowserJar(i % 2 ? first : second);
        store.syncToSharedStorage();
    }
    done = true;
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(unexpected, 0);
}

TEST_F(CookieStoreTest, TheUsersStoreLivesInTheDataFolder) {
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const std::string savedDataCopy = savedData ? savedData : "";
    const char* savedHome = std::getenv("HOME");
    const std::string savedHomeCopy = savedHome ? savedHome : "";

    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(CookieStore::defaultCookiesFile(), "/home/someone/.local/share/tallyglass/cookies.txt");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(CookieStore::defaultCookiesFile(), "/home/someone/.local/share/tallyglass/cookies.txt");

    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    EXPECT_EQ(CookieStore::defaultCookiesFile(), dir / "tallyglass" / "cookies.txt");
    ASSERT_TRUE(CookiesFile::write(dir / "tallyglass" / "cookies.txt", {cookie("sessionKey", ".claude.ai")}));
    EXPECT_EQ(CookieStore(CookieStore::defaultCookiesFile(), nullptr).cookieHeader("https://claude.ai/"),
              "sessionKey=v");

    if (savedData)
        ::setenv("XDG_DATA_HOME", savedDataCopy.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    if (savedHome)
        ::setenv("HOME", savedHomeCopy.c_str(), 1);
    else
        ::unsetenv("HOME");
}

}  // namespace
}  // namespace tallyglass

namespace tallyglass {
namespace {

TEST_F(CookieStoreTest, ScopedSyncReplacesOnlyThatServicesSession) {
    // cookies.txt holds the Claude and Cursor sessions and a cookie of another site; the
    // Claude profile has since signed out of one cookie, renewed another and picked up a
    // cookie of a third-party sign-in page.
    ASSERT_TRUE(
        CookiesFile::write(file, {cookie("dropped", ".claude.ai"), cookie("sessionKey", ".claude.ai", "/", "old"),
                                  cookie("token", "cursor.com"), cookie("other", "example.org")}));
    jar->setCookie(cookie("sessionKey", ".claude.ai", "/", "new"));
    jar->setCookie(cookie("sid", "accounts.example.com"));
    CookieStore store(file, jar);

    store.syncToSharedStorage(ProviderID::claude);

    const std::vector<Cookie> expected{cookie("token", "cursor.com"), cookie("other", "example.org"),
                                       cookie("sessionKey", ".claude.ai", "/", "new"),
                                       cookie("sid", "accounts.example.com")};
    EXPECT_EQ(CookiesFile::read(file), expected);
    EXPECT_EQ(*store.sharedCookies(), expected);
}

TEST_F(CookieStoreTest, TwoStoresOnOneFileKeepEachOthersChanges) {
    // The sign-in helper (a jar with the Claude session) and the tray program (no jar)
    // both loaded cookies.txt before either changed it.
    ASSERT_TRUE(CookiesFile::write(file, {cookie("token", "cursor.com"), cookie("keep", "chatgpt.com")}));
    auto claudeJar = std::make_shared<MemoryCookieJar>(std::vector<Cookie>{cookie("sessionKey", ".claude.ai")});
    CookieStore helper(file, claudeJar);
    CookieStore tray(file, nullptr);

    helper.syncToSharedStorage(ProviderID::claude);
    tray.clearSession(ProviderID::cursor);  // a disconnect in the tray, from a stale view
    EXPECT_EQ(namesOf(CookiesFile::read(file)), (std::set<std::string>{"keep", "sessionKey"}));

    claudeJar->setCookie(cookie("lastActiveOrg", "claude.ai"));
    helper.syncToSharedStorage(ProviderID::claude);
    EXPECT_EQ(namesOf(CookiesFile::read(file)), (std::set<std::string>{"keep", "sessionKey", "lastActiveOrg"}));
    EXPECT_EQ(namesOf(*helper.sharedCookies()), (std::set<std::string>{"keep", "sessionKey", "lastActiveOrg"}));

    // Racing writers: each one's cookies survive the other's rewrites (the lock makes each
    // read-modify-write whole; flock also separates two descriptors of one process).
    auto cursorJar = std::make_shared<MemoryCookieJar>();
    CookieStore cursorHelper(file, cursorJar);
    std::thread other([&] {
        for (int i = 0; i < 100; ++i) {
            cursorJar->setCookie(cookie("c" + std::to_string(i), "cursor.com"));
            cursorHelper.syncToSharedStorage(ProviderID::cursor);
        }
    });
    for (int i = 0; i < 100; ++i) {
        claudeJar->setCookie(cookie("a" + std::to_string(i), "claude.ai"));
        helper.syncToSharedStorage(ProviderID::claude);
    }
    other.join();
    const auto names = namesOf(CookiesFile::read(file));
    EXPECT_TRUE(names.contains("a99") && names.contains("c99") && names.contains("keep"));
    EXPECT_EQ(names.size(), 203u);
    EXPECT_TRUE(fs::exists(file.string() + ".lock"));
}

}  // namespace
}  // namespace tallyglass
