#include "auth/BrowserTestFiles.h"
#include "auth/browsers/BrowserCookies.h"
#include "auth/browsers/ChromiumCookieReader.h"
#include "auth/browsers/FirefoxCookieReader.h"
#include "auth/browsers/SQLiteReading.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace tallyglass {
namespace {

using namespace browsertest;

// Hands out a fixed password and records what the temporary folder held meanwhile,
// which is while the private copy is open.
class FixedKeySource : public ChromiumKeySource {
public:
    explicit FixedKeySource(std::optional<std::string> password) : password_(std::move(password)) {}

    Lookup password(std::string_view application, std::string_view browserName) override {
        ++calls;
        lastApplication = application;
        if (watchedFolder) {
            for (const auto& entry : fs::directory_iterator(*watchedFolder)) {
                struct stat info {};
                ::stat(entry.path().c_str(), &info);
                copyFolderModes.push_back(info.st_mode & 07777);
            }
        }
        if (password_) return {password_, {}};
        return {std::nullopt, std::string(browserName) + ": no key here"};
    }

    int calls = 0;
    std::string lastApplication;
    std::optional<fs::path> watchedFolder;
    std::vector<mode_t> copyFolderModes;

private:
    std::optional<std::string> password_;
};

std::string v11Password() { return fileText(fixture("chromium-v11/keyring-password")); }

CookieReadResult readChromium(const fs::path& database, ChromiumKeySource* keys) {
    ChromiumCookieDecryptor decryptor("Chromium", "chromium", keys);
    return ChromiumCookieReader::read(database, decryptor);
}

const Cookie* named(const std::vector<Cookie>& cookies, const std::string& name) {
    for (const Cookie& cookie : cookies) {
        if (cookie.name == name) return &cookie;
    }
    return nullptr;
}

// What every browser stored from the fixture server, whichever database it came from.
void expectFixtureCookies(const CookieReadResult& result) {
    ASSERT_TRUE(result.ok()) << *result.error;
    ASSERT_EQ(result.cookies.size(), fixtureValues().size());
    for (const auto& [name, value] : fixtureValues()) {
        const Cookie* cookie = named(result.cookies, name);
        ASSERT_NE(cookie, nullptr) << name;
        EXPECT_EQ(cookie->value, value) << name;
        EXPECT_EQ(cookie->path, "/") << name;
        // Max-Age of a year: seconds since 1970, neither milli- nor microseconds.
        ASSERT_TRUE(cookie->expires) << name;
        EXPECT_GT(*cookie->expires, 1'700'000'000) << name;
        EXPECT_LT(*cookie->expires, 4'000'000'000) << name;
    }
    const Cookie& session = *named(result.cookies, "sessionKey");
    EXPECT_EQ(session.domain, ".claude.ai");
    EXPECT_TRUE(session.secure);
    EXPECT_TRUE(session.httpOnly);
    const Cookie& hostOnly = *named(result.cookies, "lastActiveOrg");
    EXPECT_EQ(hostOnly.domain, "claude.ai");
    EXPECT_TRUE(hostOnly.secure);
    EXPECT_FALSE(hostOnly.httpOnly);
    EXPECT_FALSE(named(result.cookies, "oai-did")->secure);
}

TEST(BrowserCookieReadersTest, EveryRealBrowserDatabaseGivesTheServersCookies) {
    FixedKeySource keys(v11Password());
    struct Case {
        const char* what;
        std::function<CookieReadResult()> read;
    };
    const Case cases[] = {
        {"chromium v10", [&] { return readChromium(fixture("chromium-v10/Cookies"), nullptr); }},
        {"chromium v11", [&] { return readChromium(fixture("chromium-v11/Cookies"), &keys); }},
        {"firefox", [] { return FirefoxCookieReader::read(fixture("firefox/cookies.sqlite")); }},
        {"firefox still running (WAL)",
         [] { return FirefoxCookieReader::read(fixture("firefox-running/cookies.sqlite")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectFixtureCookies(c.read());
    }
    // The keyring is asked once per read, and only for the database that needs it.
    EXPECT_EQ(keys.calls, 1);
    EXPECT_EQ(keys.lastApplication, "chromium");
}

// Changes a test's own copy of a database.
void editDatabase(const fs::path& file, const char* sql) {
    const auto db = SQLiteReading::open(file, true);
    ASSERT_TRUE(db);
    ASSERT_EQ(sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db.get());
}

// The rows of a private copy of `database` (and its WAL) that `where` selects.
int rowsWhere(const fs::path& database, const std::string& table, const std::string& where) {
    TemporaryFolder copy;
    fs::copy_file(database, copy / database.filename());
    if (fs::path wal = fs::path(database) += "-wal"; fs::exists(wal)) fs::copy_file(wal, copy / wal.filename());
    const auto db = SQLiteReading::open(copy / database.filename(), false);
    if (!db) return -1;
    sqlite3_stmt* raw = nullptr;
    const std::string sql = "SELECT count(*) FROM " + table + " WHERE " + where;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return -1;
    const int rows = sqlite3_step(raw) == SQLITE_ROW ? sqlite3_column_int(raw, 0) : -1;
    sqlite3_finalize(raw);
    return rows;
}

// A frame of claude.ai inside another site (example.org) got its own, partitioned copy of
// the session cookie, and the real browsers stored it beside the user's own: Chromium with
// a top_frame_site_key, Firefox with a partitionKey in originAttributes. A container tab's
// copy (userContextId) is kept apart the same way. Neither is the session the user sees.
TEST(BrowserCookieReadersTest, PartitionedAndContainerCopiesOfTheSessionAreNotTaken) {
    FixedKeySource keys(v11Password());
    TemporaryFolder scratch;
    const fs::path container = scratch / "container/cookies.sqlite";
    fs::create_directories(container.parent_path());
    fs::copy_file(fixture("firefox/cookies.sqlite"), container);
    // Firefox's own row, copied into container 1 as a container tab would store it.
    editDatabase(container,
                 "INSERT INTO moz_cookies (originAttributes, name, value, host, path, expiry, lastAccessed,"
                 " creationTime, isSecure, isHttpOnly, sameSite, schemeMap)"
                 " SELECT '^userContextId=1', name, 'sk-ant-sid01-fixture-container-tab', host, path, expiry,"
                 " lastAccessed, creationTime, isSecure, isHttpOnly, sameSite, schemeMap FROM moz_cookies"
                 " WHERE name = 'sessionKey' AND originAttributes = ''");
    struct Case {
        const char* what;
        fs::path database;
        std::string table;
        std::string keptApart;
        std::function<CookieReadResult()> read;
    };
    const Case cases[] = {
        {"chromium v10", fixture("chromium-v10/Cookies"), "cookies", "top_frame_site_key != ''",
         [&] { return readChromium(fixture("chromium-v10/Cookies"), nullptr); }},
        {"chromium v11", fixture("chromium-v11/Cookies"), "cookies", "top_frame_site_key != ''",
         [&] { return readChromium(fixture("chromium-v11/Cookies"), &keys); }},
        {"firefox", fixture("firefox/cookies.sqlite"), "moz_cookies", "originAttributes LIKE '^partitionKey=%'",
         [] { return FirefoxCookieReader::read(fixture("firefox/cookies.sqlite")); }},
        {"firefox still running (WAL)", fixture("firefox-running/cookies.sqlite"), "moz_cookies",
         "originAttributes LIKE '^partitionKey=%'",
         [] { return FirefoxCookieReader::read(fixture("firefox-running/cookies.sqlite")); }},
        {"firefox container tab", container, "moz_cookies", "originAttributes = '^userContextId=1'",
         [&] { return FirefoxCookieReader::read(container); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The database really holds a copy kept apart (a regenerated fixture without the frame would pass blindly).
        EXPECT_EQ(rowsWhere(c.database, c.table, c.keptApart + " AND name = 'sessionKey'"), 1);
        const CookieReadResult result = c.read();
        expectFixtureCookies(result);
        for (const Cookie& cookie : result.cookies) {
            if (cookie.name == "sessionKey") {
                EXPECT_EQ(cookie.value, "sk-ant-sid01-fixture-claude-session");
            }
        }
    }
}

TEST(BrowserCookieReadersTest, ChromiumAndFirefoxAgreeOnExpiry) {
    const auto chromium = readChromium(fixture("chromium-v10/Cookies"), nullptr);
    const auto firefox = FirefoxCookieReader::read(fixture("firefox/cookies.sqlite"));
    ASSERT_TRUE(chromium.ok() && firefox.ok());
    // Both ran within a minute of each other against the same server.
    EXPECT_NEAR(double(*named(chromium.cookies, "sessionKey")->expires),
                double(*named(firefox.cookies, "sessionKey")->expires), 600.0);
}

TEST(BrowserCookieReadersTest, FirefoxMainFileAloneMissesWhatTheWalHolds) {
    TemporaryFolder scratch;
    fs::copy_file(fixture("firefox-running/cookies.sqlite"), scratch / "cookies.sqlite");
    const auto result = FirefoxCookieReader::read(scratch / "cookies.sqlite");
    ASSERT_TRUE(result.ok()) << *result.error;
    EXPECT_TRUE(result.cookies.empty());
    // The browser's files are only read: the WAL beside the original is still there.
    EXPECT_TRUE(fs::exists(fixture("firefox-running/cookies.sqlite-wal")));
}

TEST(BrowserCookieReadersTest, OlderFirefoxExpiryInSecondsAndPlainTextChromiumValues) {
    TemporaryFolder scratch;
    const fs::path firefox = scratch / "cookies.sqlite";
    const fs::path chromium = scratch / "Cookies";
    fs::copy_file(fixture("firefox/cookies.sqlite"), firefox);
    fs::copy_file(fixture("chromium-v10/Cookies"), chromium);
    const auto before = FirefoxCookieReader::read(firefox);
    editDatabase(firefox, "UPDATE moz_cookies SET expiry = expiry / 1000");
    // What the sign-in helper's web engine writes: the value in plain text, nothing encrypted.
    editDatabase(chromium, "UPDATE cookies SET value = 'plain-' || name, encrypted_value = x''");

    const auto seconds = FirefoxCookieReader::read(firefox);
    ASSERT_TRUE(before.ok() && seconds.ok());
    EXPECT_EQ(named(seconds.cookies, "sessionKey")->expires, named(before.cookies, "sessionKey")->expires);

    const auto plain = readChromium(chromium, nullptr);
    ASSERT_TRUE(plain.ok()) << *plain.error;
    EXPECT_EQ(named(plain.cookies, "sessionKey")->value, "plain-sessionKey");
}

// Only the services' cookies are read and decrypted: another site's cookie that cannot
// be decrypted (or a flood of them) costs an import nothing.
TEST(BrowserCookieReadersTest, OnlyTheServicesCookiesAreReadAndDecrypted) {
    TemporaryFolder scratch;
    const fs::path chromium = scratch / "Cookies";
    fs::copy_file(fixture("chromium-v10/Cookies"), chromium);
    editDatabase(chromium,
                 "UPDATE cookies SET host_key = '.example.com', name = 'other', "
                 "encrypted_value = x'763130deadbeef' WHERE name = 'oai-did'");

    const auto read = readChromium(chromium, nullptr);
    ASSERT_TRUE(read.ok()) << *read.error;
    EXPECT_TRUE(named(read.cookies, "sessionKey"));
    EXPECT_FALSE(named(read.cookies, "other"));
}

TEST(BrowserCookieReadersTest, ReadsWhileTheBrowserHoldsAnExclusiveLock) {
    TemporaryFolder scratch;
    const fs::path database = scratch / "Cookies";
    fs::copy_file(fixture("chromium-v10/Cookies"), database);
    // Chromium keeps its database locked exclusively while it runs.
    const auto browser = SQLiteReading::open(database, true);
    ASSERT_TRUE(browser);
    ASSERT_EQ(
        sqlite3_exec(browser.get(), "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    expectFixtureCookies(readChromium(database, nullptr));
    EXPECT_EQ(sqlite3_exec(browser.get(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
}

TEST(BrowserCookieReadersTest, KeyProblemsAndWrongKeysAreOneLineReasonsWithoutValues) {
    FixedKeySource wrong(std::string("not-the-password-at-all"));
    FixedKeySource none(std::nullopt);
    const auto wrongKey = readChromium(fixture("chromium-v11/Cookies"), &wrong);
    const auto noKey = readChromium(fixture("chromium-v11/Cookies"), &none);
    const auto notAsked = readChromium(fixture("chromium-v11/Cookies"), nullptr);
    for (const auto* result : {&wrongKey, &noKey, &notAsked}) {
        ASSERT_FALSE(result->ok());
        EXPECT_TRUE(result->cookies.empty());
        EXPECT_EQ(result->error->find('\n'), std::string::npos);
        expectNoValueIn(*result->error);
    }
    EXPECT_EQ(*wrongKey.error, "Chromium's cookies could not be decrypted with the key from the keyring (wrong key?).");
    EXPECT_EQ(*noKey.error, "Chromium: no key here");
    // One failed lookup is not repeated for every cookie.
    EXPECT_EQ(none.calls, 1);
}

TEST(BrowserCookieReadersTest, BadDatabasesGiveReasonsAndLeaveNoCopyBehind) {
    TemporaryFolder scratch;
    const fs::path temporary = scratch / "tmp";
    const TemporaryFolderOverride override(temporary);
    const std::string chromiumBytes = fileText(fixture("chromium-v10/Cookies"));
    const std::string firefoxBytes = fileText(fixture("firefox/cookies.sqlite"));
    writeFile(scratch / "garbage/Cookies", std::string(5000, 'x'));
    writeFile(scratch / "truncated/Cookies", chromiumBytes.substr(0, chromiumBytes.size() / 2 + 100));
    writeFile(scratch / "truncated/cookies.sqlite", firefoxBytes.substr(0, 8192));
    writeFile(scratch / "empty/Cookies", "");
    fs::create_directories(scratch / "folder/Cookies");

    struct Case {
        const char* what;
        CookieReadResult result;
    };
    const Case cases[] = {
        {"missing", readChromium(scratch / "nowhere/Cookies", nullptr)},
        {"garbage", readChromium(scratch / "garbage/Cookies", nullptr)},
        {"truncated chromium", readChromium(scratch / "truncated/Cookies", nullptr)},
        {"truncated firefox", FirefoxCookieReader::read(scratch / "truncated/cookies.sqlite")},
        {"empty file", FirefoxCookieReader::read(scratch / "empty/Cookies")},
        {"a folder", readChromium(scratch / "folder/Cookies", nullptr)},
        {"chromium read as firefox", FirefoxCookieReader::read(fixture("chromium-v10/Cookies"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.result.ok());
        EXPECT_FALSE(c.result.error->empty());
        EXPECT_EQ(c.result.error->find('\n'), std::string::npos);
        expectNoValueIn(*c.result.error);
    }
    EXPECT_EQ(*cases[0].result.error, "the cookie database does not exist");
    EXPECT_TRUE(fs::is_empty(temporary));
}

TEST(BrowserCookieReadersTest, PrivateCopyIsAClosedFolderAndIsGoneAfterwards) {
    TemporaryFolder scratch;
    const fs::path temporary = scratch / "tmp";
    const TemporaryFolderOverride override(temporary);
    FixedKeySource keys(v11Password());
    keys.watchedFolder = temporary;
    expectFixtureCookies(readChromium(fixture("chromium-v11/Cookies"), &keys));
    EXPECT_EQ(keys.copyFolderModes, std::vector<mode_t>{0700});
    EXPECT_TRUE(fs::is_empty(temporary));

    FixedKeySource wrong(std::string("wrong"));
    wrong.watchedFolder = temporary;
    EXPECT_FALSE(readChromium(fixture("chromium-v11/Cookies"), &wrong).ok());
    EXPECT_EQ(wrong.copyFolderModes.size(), 1u);
    EXPECT_TRUE(fs::is_empty(temporary));
}

TEST(BrowserCookieReadersTest, CookiesTxtSource) {
    TemporaryFolder scratch;
    writeFile(scratch / "cookies.txt",
              "# Netscape HTTP Cookie File\n"
              "#HttpOnly_.claude.ai\tTRUE\t/\tTRUE\t1893456000\tsessionKey\tsk-exported\n"
              "not a cookie line\n");
    const auto read = BrowserCookies::readCookiesFile(scratch / "cookies.txt");
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.cookies.size(), 1u);
    EXPECT_EQ(read.cookies[0].value, "sk-exported");
    EXPECT_TRUE(read.cookies[0].httpOnly);

    EXPECT_EQ(BrowserCookies::readCookiesFile(scratch / "none.txt").error, "the cookie file does not exist");
    EXPECT_FALSE(BrowserCookies::readCookiesFile(scratch.path()).ok());
}

TEST(BrowserCookieReadersTest, ProfileWithoutDatabase) {
    BrowserProfile profile;
    profile.browser = Browser::chromium;
    EXPECT_EQ(BrowserCookies::read(profile, nullptr).error, "the profile has no cookie database yet");
    profile.cookieDatabase = fixture("chromium-v10/Cookies");
    expectFixtureCookies(BrowserCookies::read(profile, nullptr));
    profile.browser = Browser::firefox;
    profile.cookieDatabase = fixture("firefox/cookies.sqlite");
    expectFixtureCookies(BrowserCookies::read(profile, nullptr));
}

}  // namespace
}  // namespace tallyglass
