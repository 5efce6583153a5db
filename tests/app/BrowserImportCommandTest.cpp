// Signing in with the user's own browser from the command line, on databases the real
// browsers wrote (tests/fixtures/browsers): a Chromium profile (v10 values) and a Firefox
// profile copied while Firefox was still running (its cookies only in the WAL).

#include "ModelTestKit.h"

#include "app/cli/CommandLine.h"
#include "auth/BrowserIdentityStore.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "auth/FollowedBrowser.h"
#include "providers/ProviderTable.h"
#include "support/FileText.h"
#include "support/LoopbackServer.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

fs::path fixture(const std::string& relative) { return fs::path(TALLYGLASS_FIXTURES) / "browsers" / relative; }

// The values the fixture server set; none may ever be printed.
const std::vector<std::string> fixtureValues{"sk-ant-sid01-fixture-claude-session", "org-fixture-0001",
                                             "fixture-openai-chunk-zero", "fixture-openai-chunk-one",
                                             "user_fixture%3A%3Acursor-token"};

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class BrowserImportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One Chromium and one Firefox install, as the browsers lay them out.
        const fs::path chromium = home / ".config" / "chromium";
        fs::create_directories(chromium / "Default");
        fs::copy_file(fixture("home/.config/chromium/Last Version"), chromium / "Last Version");
        std::ofstream(chromium / "Local State") << R"({"profile":{"info_cache":{"Default":{"name":"Person 1"}},)"
                                                   R"("last_used":"Default"}})";
        fs::copy_file(fixture("chromium-v10/Cookies"), chromium / "Default" / "Cookies");

        const fs::path firefox = home / ".mozilla" / "firefox";
        fs::create_directories(firefox / "k3x9.default-esr");
        std::ofstream(firefox / "profiles.ini") << "[Profile0]\nName=default-esr\nIsRelative=1\n"
                                                   "Path=k3x9.default-esr\nDefault=1\n";
        fs::copy_file(fixture("firefox/compatibility.ini"), firefox / "k3x9.default-esr" / "compatibility.ini");
        for (const char* file : {"cookies.sqlite", "cookies.sqlite-wal"}) {
            fs::copy_file(fixture(std::string("firefox-running/") + file), firefox / "k3x9.default-esr" / file);
        }
    }

    // `services`: a refresh's requests go there, and no developer tool's sign-in is found.
    Outcome run(const std::vector<const char*>& arguments, const test::LoopbackServer* services = nullptr) {
        std::vector<std::string> words{"tallyglass"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        CommandLineSeams seams;
        seams.home = home;
        seams.cookies = &store;
        seams.settingsFile = folder.path() / "settings.json";
        if (services) {
            seams.makeProviders = [services](std::shared_ptr<HTTPSession> session) {
                return makeProviderTable(std::move(session), ProviderOrigins::allAt(services->url()));
            };
            seams.tools = [this] { return test::noTools(folder.path()); };
        }
        std::ostringstream out, err;
        const int status = runCommandLine(int(words.size()), argv.data(), out, err, {}, seams);
        for (const std::string& value : fixtureValues) {
            EXPECT_EQ(out.str().find(value), std::string::npos) << out.str();
            EXPECT_EQ(err.str().find(value), std::string::npos) << err.str();
        }
        return {status, out.str(), err.str()};
    }

    std::vector<std::string> namesFor(const std::string& domainEnd) const {
        std::vector<std::string> names;
        for (const Cookie& cookie : CookiesFile::read(cookiesFile)) {
            if (cookie.domain.ends_with(domainEnd)) names.push_back(cookie.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempFolder folder;
    fs::path home = folder.path() / "home";
    fs::path cookiesFile = folder.path() / "data" / "cookies.txt";
    CookieStore store{cookiesFile, nullptr};
};

TEST_F(BrowserImportCommandTest, ListsEachProfileWithTheServicesItIsSignedInTo) {
    const auto listed = run({"--list-browsers"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(
        listed.out.find("firefox:default-esr (default)\t" + (home / ".mozilla/firefox/k3x9.default-esr").string() +
                        "\tsigned in: claude, cursor, openai\n"),
        std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("chromium:Person 1 (default)\t" + (home / ".config/chromium/Default").string() +
                              "\tsigned in: claude, cursor, openai\n"),
              std::string::npos)
        << listed.out;
}

TEST_F(BrowserImportCommandTest, ImportsOneServiceAtATimeAndPresentsThatBrowser) {
    // Something of Cursor's from elsewhere, which these imports must leave alone.
    ASSERT_TRUE(CookiesFile::write(
        cookiesFile, {Cookie{.name = "WorkosCursorSessionToken", .value = "mine", .domain = ".cursor.com"}}));
    store.reload();

    const auto claude = run({"--import-cookies", "chromium", "--providers", "claude"});
    EXPECT_EQ(claude.status, 0) << claude.err;
    EXPECT_EQ(claude.out, "claude: signed in from Chromium (Person 1) (2 cookies: lastActiveOrg, sessionKey)\n");
    const auto openai = run({"--import-cookies", "firefox:default-esr", "--providers", "openai"});
    EXPECT_EQ(openai.status, 0) << openai.err;

    EXPECT_EQ(namesFor("claude.ai"), (std::vector<std::string>{"lastActiveOrg", "sessionKey"}));
    EXPECT_EQ(namesFor("chatgpt.com"), (std::vector<std::string>{"__Secure-next-auth.session-token.0",
                                                                 "__Secure-next-auth.session-token.1", "oai-did"}));
    EXPECT_EQ(store.value("WorkosCursorSessionToken", "https://cursor.com/"), "mine");
    EXPECT_EQ(store.value("sessionKey", "https://claude.ai/"), "sk-ant-sid01-fixture-claude-session");

    // Each session goes out as the browser that earned it; Cursor's as the program itself.
    EXPECT_NE(store.userAgent(ProviderID::claude).find("Chrome/156."), std::string::npos);
    EXPECT_NE(store.userAgent(ProviderID::openai).find("rv:153.0) Gecko/20100101 Firefox/153.0"), std::string::npos)
        << store.userAgent(ProviderID::openai);
    EXPECT_EQ(BrowserIdentityStore(store.identitiesFile()).userAgent(ProviderID::cursor), std::nullopt);
}

// The next refresh goes out as the browser the session came from: here Claude's (imported
// from Chromium) against a loopback stand-in, and Cursor's (never imported) as the program.
TEST_F(BrowserImportCommandTest, ARefreshPresentsTheBrowserTheSessionCameFrom) {
    ASSERT_EQ(run({"--import-cookies", "chromium", "--providers", "claude"}).status, 0);
    // Cursor's session came from the built-in window (a service without any session is
    // not asked at all).
    ASSERT_TRUE(store.replaceSession(
        ProviderID::cursor,
        {Cookie{.name = "WorkosCursorSessionToken", .value = "user_01%3A%3Awindow", .domain = "cursor.com"}}));
    test::LoopbackServer server;
    server.reply("/api/organizations", test::Reply{.status = 401, .body = "{}"});
    server.reply("/api/auth/me", test::Reply{.status = 401, .body = "{}"});

    std::vector<std::string> words{"tallyglass", "--refresh", "--providers", "claude,cursor"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    CommandLineSeams seams;
    seams.settingsFile = folder.path() / "settings.json";
    seams.makeProviders = [&](std::shared_ptr<HTTPSession> session) {
        return makeProviderTable(std::move(session), ProviderOrigins::allAt(server.url()));
    };
    seams.cookies = &store;
    seams.tools = [&] { return test::noTools(folder.path()); };
    std::ostringstream out, err;
    runCommandLine(int(words.size()), argv.data(), out, err, {}, seams);

    const auto claude = server.requests("/api/organizations");
    ASSERT_FALSE(claude.empty()) << out.str() << err.str();
    EXPECT_NE(claude.front().header("User-Agent").value_or("").find("Chrome/156."), std::string::npos);
    const auto cursor = server.requests("/api/auth/me");
    ASSERT_FALSE(cursor.empty());
    EXPECT_EQ(cursor.front().header("User-Agent"), store.userAgent(ProviderID::cursor));
    EXPECT_NE(cursor.front().header("User-Agent"), claude.front().header("User-Agent"));
}

TEST_F(BrowserImportCommandTest, ASourceWithoutASessionChangesNothing) {
    const fs::path exported = folder.path() / "cookies-export.txt";
    ASSERT_TRUE(CookiesFile::write(exported, {Cookie{.name = "theme", .value = "dark", .domain = ".claude.ai"}}));
    ASSERT_TRUE(
        CookiesFile::write(cookiesFile, {Cookie{.name = "sessionKey", .value = "mine", .domain = ".claude.ai"}}));
    store.reload();

    const auto result = run({"--import-cookies", exported.c_str(), "--providers", "claude"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "claude: no session in " + exported.string() + " (1 cookie: theme); the previous sign-in is unchanged\n");
    EXPECT_EQ(store.value("sessionKey", "https://claude.ai/"), "mine");

    EXPECT_EQ(run({"--import-cookies", "netscape"}).status, 2);
    const auto unreadable = run({"--import-cookies", (folder.path() / "missing.txt").c_str()});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_NE(unreadable.err.find("does not exist"), std::string::npos) << unreadable.err;
}

// Runs SQL on the test's own copy of the Firefox profile's cookies (a writable open
// folds the WAL into it, which is fine for a copy).
void editFirefoxCookies(const fs::path& database, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// A session cookie the store cannot keep or that would never reach the service is no
// session: the import says why, exits 1 and leaves cookies.txt and identities.json as
// they were, byte for byte (the old session is not lost for a report of success).
TEST_F(BrowserImportCommandTest, AnUnstorableSessionChangesNoFileAndSaysWhy) {
    const fs::path database = home / ".mozilla/firefox/k3x9.default-esr/cookies.sqlite";
    struct Case {
        std::string sql;
        std::string reason;
    };
    const std::string session = "UPDATE moz_cookies SET ";
    const std::string where = " WHERE name = 'sessionKey'";
    const Case cases[] = {
        {session + "value = 'sk-new' || char(13, 10) || 'X-Injected: 1'" + where, "it holds a control character"},
        {session + "value = 'sk' || char(9) || 'new'" + where, "it holds a control character"},
        {session + "value = CAST('sk' || char(0) || 'new' AS TEXT)" + where, "it holds a control character"},
        {session + "value = ''" + where, "its value is empty"},
        {session + "host = 'evil.claude.ai'" + where, "it is not sent to https://claude.ai"},
        {session + "path = '/only'" + where, "it is limited to the path /only"},
        {session + "value = 'sk-new; lastActiveOrg=evil-org'" + where, "its value holds ';' or ','"},
        {session + "value = 'sk-new,x'" + where, "its value holds ';' or ','"},
        {session + "value = replace(hex(zeroblob(2500)), '0', 'k')" + where, "its value is larger than 4 KB"},
    };
    ASSERT_TRUE(
        CookiesFile::write(cookiesFile, {Cookie{.name = "sessionKey", .value = "mine", .domain = ".claude.ai"}}));
    ASSERT_TRUE(BrowserIdentityStore(store.identitiesFile()).setUserAgent(ProviderID::claude, "Agent Old"));
    store.reload();
    const std::string cookiesBefore = test::fileText(cookiesFile);
    const std::string identitiesBefore = test::fileText(store.identitiesFile());
    const fs::path pristine = folder.path() / "pristine.sqlite";
    editFirefoxCookies(database, "PRAGMA wal_checkpoint(TRUNCATE)");
    fs::copy_file(database, pristine);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        fs::copy_file(pristine, database, fs::copy_options::overwrite_existing);
        editFirefoxCookies(database, c.sql);
        const auto result = run({"--import-cookies", "firefox", "--providers", "claude"});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.out.find("claude: no session in Firefox (default-esr)"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("claude: cookie sessionKey not taken: " + c.reason + "\n"), std::string::npos)
            << result.out;
        EXPECT_EQ(test::fileText(cookiesFile), cookiesBefore);
        EXPECT_EQ(test::fileText(store.identitiesFile()), identitiesBefore);
        EXPECT_EQ(store.value("sessionKey", "https://claude.ai/"), "mine");
    }
}

// Both files change or neither: a session whose identity cannot be written, or whose
// cookies.txt is held by another process past the deadline, is not half stored.
TEST_F(BrowserImportCommandTest, ASessionIsStoredWithItsIdentityOrNotAtAll) {
    ASSERT_TRUE(
        CookiesFile::write(cookiesFile, {Cookie{.name = "sessionKey", .value = "mine", .domain = ".claude.ai"}}));
    store.reload();
    const std::string cookiesBefore = test::fileText(cookiesFile);

    // identities.json cannot be written (a folder stands in its place).
    fs::create_directory(store.identitiesFile());
    const auto noIdentity = run({"--import-cookies", "chromium", "--providers", "claude"});
    EXPECT_EQ(noIdentity.status, 1);
    EXPECT_EQ(noIdentity.out, "claude: the session in Chromium (Person 1) could not be stored (" +
                                  store.identitiesFile().string() +
                                  " could not be written); the previous sign-in is unchanged\n");
    EXPECT_EQ(test::fileText(cookiesFile), cookiesBefore);
    fs::remove(store.identitiesFile());

    // Another process holds cookies.txt's lock, for longer than the import waits.
    const int holder = ::open((cookiesFile.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const auto locked = run({"--import-cookies", "chromium", "--providers", "claude"});
    ::close(holder);
    EXPECT_EQ(locked.status, 1);
    EXPECT_NE(locked.out.find("is held by another tallyglass; the change was not saved."), std::string::npos)
        << locked.out;
    EXPECT_EQ(test::fileText(cookiesFile), cookiesBefore);
    EXPECT_FALSE(fs::exists(store.identitiesFile())) << "the identity written first was taken back";
    EXPECT_EQ(store.value("sessionKey", "https://claude.ai/"), "mine");

    // Let go, the same import goes through.
    EXPECT_EQ(run({"--import-cookies", "chromium", "--providers", "claude"}).status, 0);
    EXPECT_EQ(store.value("sessionKey", "https://claude.ai/"), "sk-ant-sid01-fixture-claude-session");
}

TEST_F(BrowserImportCommandTest, NamesAndExitCodesMeanWhatTheySay) {
    // A folder named like a browser in the current folder is never taken for a file.
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    fs::create_directory(folder.path() / "chromium");
    const auto byName = run({"--import-cookies", "chromium", "--providers", "claude"});
    fs::current_path(before);
    EXPECT_EQ(byName.status, 0) << byName.err;
    EXPECT_EQ(byName.out.rfind("claude: signed in from Chromium (Person 1)", 0), 0u) << byName.out;

    // A FIFO or /dev/zero named as a file is said to be no regular file, without a hang.
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
    for (const fs::path& source : {folder.path() / "fifo", fs::path("/dev/zero")}) {
        const auto result = run({"--import-cookies", source.c_str()});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("the cookie file is not a regular file"), std::string::npos) << result.err;
    }

    // A browser whose data cannot be read is no usage error.
    std::ofstream(home / ".config/chromium/Local State", std::ios::trunc) << "{broken";
    const auto broken = run({"--import-cookies", "chromium"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("Local State is not valid JSON"), std::string::npos) << broken.err;
    EXPECT_EQ(run({"--import-cookies", "netscape"}).status, 2);
}

// Names from other programs' files reach the terminal without their control characters
// and never break the one-line, tab-separated list.
TEST_F(BrowserImportCommandTest, ProfileNamesReachTheTerminalClean) {
    std::ofstream(home / ".config/chromium/Local State", std::ios::trunc)
        << R"({"profile":{"info_cache":{"Default":{"name":"Person\u001b]0;pwned\u0007\r\n\tX\u009b2J"}},)"
           R"("last_used":"Default"}})";
    const auto listed = run({"--list-browsers"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    for (const char bad : {'\x1b', '\x07', '\r'}) EXPECT_EQ(listed.out.find(bad), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("\xc2\x9b"), std::string::npos) << listed.out;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
    }
}

// An import from a browser profile follows that profile: at each refresh, a changed cookie
// database is read again and the browser's current session replaces the stored one (with
// its identity); an unchanged one is not opened; a database that cannot be read changes
// nothing; and an import from elsewhere ends the following.
TEST_F(BrowserImportCommandTest, AnImportFollowsItsBrowserUntilReplaced) {
    const fs::path database = home / ".mozilla/firefox/k3x9.default-esr/cookies.sqlite";
    test::LoopbackServer server;
    server.reply("/api/organizations", test::Reply{.status = 401, .body = "{}"});
    // A refresh, which asks the (loopback) service with the stored session.
    const auto refresh = [&] {
        const std::size_t before = server.requests("/api/organizations").size();
        const Outcome outcome = run({"--refresh", "--providers", "claude"}, &server);
        EXPECT_EQ(server.requests("/api/organizations").size(), before + 1) << outcome.out << outcome.err;
    };
    const auto storedSession = [&] { return CookiesFile::read(cookiesFile); };
    const auto sessionKey = [&]() -> std::string {
        for (const Cookie& cookie : storedSession()) {
            if (cookie.name == "sessionKey") return cookie.value;
        }
        return "";
    };

    ASSERT_EQ(run({"--import-cookies", "firefox", "--providers", "claude"}).status, 0);
    ASSERT_EQ(sessionKey(), "sk-ant-sid01-fixture-claude-session");
    const std::optional<FollowedBrowser> followed =
        BrowserIdentityStore(store.identitiesFile()).followed(ProviderID::claude);
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->profile, "firefox:default-esr");
    EXPECT_EQ(followed->cookieDatabase, database);

    // Unchanged: not read. (Were it read, the browser's session would replace this one.)
    ASSERT_TRUE(store.replaceSession(ProviderID::claude,
                                     {Cookie{.name = "sessionKey", .value = "sk-ant-mine", .domain = ".claude.ai"}}));
    refresh();
    EXPECT_EQ(sessionKey(), "sk-ant-mine");

    // The browser renewed its session: the refresh reads it and stores it.
    editFirefoxCookies(database, "UPDATE moz_cookies SET value = 'sk-ant-sid01-renewed' WHERE name = 'sessionKey'");
    refresh();
    EXPECT_EQ(sessionKey(), "sk-ant-sid01-renewed");
    const auto renewed = BrowserIdentityStore(store.identitiesFile()).followed(ProviderID::claude);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewed->stamp, FollowedBrowser::databaseStamp(database));
    EXPECT_NE(store.userAgent(ProviderID::claude).find("Firefox/153.0"), std::string::npos);

    // A database that is no longer SQLite: the stored session stays, byte for byte, and
    // the service is still asked with it.
    const fs::path pristine = folder.path() / "pristine.sqlite";
    fs::copy_file(database, pristine);
    std::ofstream(database, std::ios::trunc) << "not a database at all";
    const std::string cookiesBefore = test::fileText(cookiesFile);
    const std::string identitiesBefore = test::fileText(store.identitiesFile());
    refresh();
    EXPECT_EQ(test::fileText(cookiesFile), cookiesBefore);
    EXPECT_EQ(test::fileText(store.identitiesFile()), identitiesBefore);

    // An import from a cookies.txt file replaces the browser's: the browser is no longer followed.
    const fs::path exported = folder.path() / "exported.txt";
    ASSERT_TRUE(CookiesFile::write(
        exported,
        {Cookie{.name = "sessionKey", .value = "sk-ant-exported", .domain = ".claude.ai", .expires = 4'000'000'000}}));
    ASSERT_EQ(run({"--import-cookies", exported.c_str(), "--providers", "claude"}).status, 0);
    EXPECT_FALSE(BrowserIdentityStore(store.identitiesFile()).followed(ProviderID::claude));
    fs::copy_file(pristine, database, fs::copy_options::overwrite_existing);
    editFirefoxCookies(database, "UPDATE moz_cookies SET value = 'sk-ant-sid01-again' WHERE name = 'sessionKey'");
    refresh();
    EXPECT_EQ(sessionKey(), "sk-ant-exported");
}

}  // namespace
}  // namespace tallyglass
