#include "auth/ProfileCookieDatabase.h"
#include "signin/CookieSyncObserver.h"
#include "signin/ProfileCookieJar.h"
#include "signin/SignInCommand.h"
#include "support/FileText.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <set>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(SignInArgumentsTest, OnlyTheWebSessionServices) {
    EXPECT_EQ(parseSignInArguments({"claude"}), (SignInRequest{ProviderID::claude, false}));
    EXPECT_EQ(parseSignInArguments({"openai"}), (SignInRequest{ProviderID::openai, false}));
    EXPECT_EQ(parseSignInArguments({"--clear", "cursor"}), (SignInRequest{ProviderID::cursor, true}));
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{},
                                                                                     {"copilot"},
                                                                                     {"--clear", "copilot"},
                                                                                     {"Claude"},
                                                                                     {"claude", "extra"},
                                                                                     {"--clear"},
                                                                                     {"cursor", "--clear"}}) {
        EXPECT_EQ(parseSignInArguments(bad), std::nullopt) << ::testing::PrintToString(bad);
    }
    char program[] = "tallyglass-signin";
    char copilot[] = "copilot";
    char* argv[] = {program, copilot, nullptr};
    EXPECT_EQ(runSignInCommand(2, argv), 2);
}

TEST(CookieSyncObserverTest, FirstChangeSyncsThenAtMostOncePerTwoSeconds) {
    CookieSyncObserver observer;
    const auto t0 = CookieSyncObserver::Clock::time_point{} + 1h;
    EXPECT_TRUE(observer.shouldSync(t0));
    EXPECT_FALSE(observer.shouldSync(t0 + 100ms));
    EXPECT_FALSE(observer.shouldSync(t0 + 1999ms));
    EXPECT_TRUE(observer.shouldSync(t0 + 2s));
    EXPECT_FALSE(observer.shouldSync(t0 + 3s));  // counted from the last sync, not the first
    EXPECT_TRUE(observer.shouldSync(t0 + 4s));
}

TEST(ProfileCookieJarTest, MirrorsOnlyWhatAnImportWouldTake) {
    const auto cookie = [](std::string name, std::string value) {
        return Cookie{.name = std::move(name), .value = std::move(value), .domain = ".claude.ai"};
    };
    const auto network = [&](const std::string& name, const std::string& value) {
        return ProfileCookieJar::toNetworkCookie(cookie(name, value));
    };
    // Stored in the profile, and then reported by the engine.
    ProfileCookieJar jar({cookie("sessionKey", "sk-ant-sid01-good"), cookie("split", "a;admin=1"),
                          cookie("huge", std::string(5000, 'x'))},
                         nullptr);
    jar.cookieAdded(network("lastActiveOrg", "org\r\nSet-Cookie: x=y"));
    jar.cookieAdded(network("comma", "a,b"));
    jar.cookieAdded(network("anthropic-device-id", "d-1"));
    EXPECT_EQ(jar.allCookies(),
              (std::vector<Cookie>{cookie("sessionKey", "sk-ant-sid01-good"), cookie("anthropic-device-id", "d-1")}));

    // A refused new value replaces the mirrored one by nothing: the browser no longer has it.
    jar.cookieAdded(network("sessionKey", "sk-ant-sid01;x"));
    EXPECT_EQ(jar.allCookies(), (std::vector<Cookie>{cookie("anthropic-device-id", "d-1")}));
}

// A cookie database laid out as the browser's (the columns this program reads).
class ProfileCookieDatabaseTest : public ::testing::Test {
protected:
    // Chromium time: microseconds since 1601.
    static int64_t chromeTime(int64_t unixSeconds) { return (unixSeconds + 11644473600) * 1000000; }

    void create(const std::vector<std::tuple<std::string, std::string, int64_t>>& rows) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE meta(key TEXT, value TEXT);"
                               "CREATE TABLE cookies(creation_utc INTEGER, host_key TEXT, name TEXT, value TEXT,"
                               " encrypted_value BLOB DEFAULT '', path TEXT, expires_utc INTEGER, is_secure INTEGER,"
                               " is_httponly INTEGER, has_expires INTEGER)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO cookies(creation_utc, host_key, name, value, path, expires_utc,"
                                     " is_secure, is_httponly, has_expires) VALUES(0, ?1, ?2, 'v', '/', ?3, 1, 0, 1)",
                                     -1, &insert, nullptr),
                  SQLITE_OK);
        for (const auto& [host, name, expires] : rows) {
            sqlite3_bind_text(insert, 1, host.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 3, expires);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    static std::set<std::string> names(const std::vector<Cookie>& cookies) {
        std::set<std::string> out;
        for (const Cookie& c : cookies) out.insert(c.name);
        return out;
    }

    // Characters that mean something in a file: URI must not break the path.
    const test::TemporaryFolder folder{"profile db?mode=rw#x%20"};
    const fs::path database = folder / "Cookies";
};

TEST_F(ProfileCookieDatabaseTest, ReadsLiveCookiesAndClearsOneSession) {
    const int64_t future = chromeTime(4102444800);  // 2100
    create({{".claude.ai", "sessionKey", future},
            {"claude.ai", "lastActiveOrg", 0},  // a session cookie: no expiry
            {"a.claude.ai", "sub", future},
            {".anthropic.com", "company", future},
            {"xclaude.ai", "lookalike", future},
            {".claude.ai", "expired", chromeTime(1000)},
            {"127.0.0.1", "local", future}});

    const auto cookies = ProfileCookieDatabase::read(database);
    ASSERT_TRUE(cookies.has_value());
    EXPECT_EQ(names(*cookies),
              (std::set<std::string>{"sessionKey", "lastActiveOrg", "sub", "company", "lookalike", "local"}));
    const Cookie& first = cookies->front();
    EXPECT_EQ(first.domain, ".claude.ai");
    EXPECT_EQ(first.expires, std::optional<int64_t>(4102444800));
    EXPECT_TRUE(first.secure);
    EXPECT_EQ((*cookies)[1].expires, std::nullopt);

    EXPECT_EQ(ProfileCookieDatabase::clearSession(database, ProviderID::cursor), 0);
    EXPECT_EQ(ProfileCookieDatabase::clearSession(database, ProviderID::claude), 5);
    EXPECT_EQ(names(*ProfileCookieDatabase::read(database)), (std::set<std::string>{"lookalike", "local"}));
}

TEST_F(ProfileCookieDatabaseTest, MissingIsEmptyAndCorruptIsAnErrorThatChangesNothing) {
    EXPECT_EQ(ProfileCookieDatabase::read(database), std::vector<Cookie>{});
    EXPECT_EQ(ProfileCookieDatabase::clearSession(database, ProviderID::claude), 0);
    EXPECT_FALSE(fs::exists(database));

    const std::string garbage = "not a database\n.claude.ai\tsessionKey\n";
    test::writeFile(database, garbage);
    EXPECT_EQ(ProfileCookieDatabase::read(database), std::nullopt);
    EXPECT_EQ(ProfileCookieDatabase::clearSession(database, ProviderID::claude), std::nullopt);
    EXPECT_EQ(test::fileText(database), garbage);
}

}  // namespace
}  // namespace tallyglass
