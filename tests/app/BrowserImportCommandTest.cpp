// Signing in with the user's own browser from the command line, on databases the real
// browsers wrote (tests/fixtures/browsers): a Chromium profile (v10 values) and a Firefox
// profile copied while Firefox was still running (its cookies only in the WAL).

#include "ModelTestKit.h"

#include "app/CommandLine.h"
#include "auth/BrowserIdentityStore.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "providers/ProviderTable.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

    Outcome run(const std::vector<const char*>& arguments) {
        std::vector<std::string> words{"tallyglass"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        CommandLineSeams seams;
        seams.home = home;
        seams.cookies = &store;
        seams.settingsFile = folder.path() / "settings.json";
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
    EXPECT_NE(listed.out.find("firefox:default-esr (default)\t" + (home / ".mozilla/firefox/k3x9.default-esr").string() +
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
    ASSERT_TRUE(CookiesFile::write(cookiesFile, {Cookie{.name = "WorkosCursorSessionToken", .value = "mine",
                                                        .domain = ".cursor.com"}}));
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
    ASSERT_TRUE(store.replaceSession(ProviderID::cursor, {Cookie{.name = "WorkosCursorSessionToken",
                                                                 .value = "user_01%3A%3Awindow",
                                                                 .domain = "cursor.com"}}));
    test::LoopbackServer server;
    server.reply("/api/organizations", test::Reply{.status = 401, .body = "{}"});
    server.reply("/api/auth/me", test::Reply{.status = 401, .body = "{}"});

    std::vector<std::string> words{"tallyglass", "--refresh", "--providers", "claude,cursor"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    CommandLineSeams seams;
    seams.settingsFile = folder.path() / "settings.json";
    seams.makeProviders = [&] { return makeProviderTable(ProviderOrigins::allAt(server.url())); };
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
    ASSERT_TRUE(CookiesFile::write(cookiesFile, {Cookie{.name = "sessionKey", .value = "mine", .domain = ".claude.ai"}}));
    store.reload();

    const auto result = run({"--import-cookies", exported.c_str(), "--providers", "claude"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "claude: no session in " + exported.string() +
                              " (1 cookie: theme); the previous sign-in is unchanged\n");
    EXPECT_EQ(store.value("sessionKey", "https://claude.ai/"), "mine");

    EXPECT_EQ(run({"--import-cookies", "netscape"}).status, 2);
    const auto unreadable = run({"--import-cookies", (folder.path() / "missing.txt").c_str()});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_NE(unreadable.err.find("does not exist"), std::string::npos) << unreadable.err;
}

}  // namespace
}  // namespace tallyglass
