#include "auth/BrowserIdentity.h"
#include "auth/BrowserIdentityStore.h"
#include "auth/BrowserTestFiles.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "auth/SessionImport.h"
#include "auth/browsers/FirefoxCookieReader.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace tallyglass {
namespace {

using namespace browsertest;

constexpr int64_t now = 1'800'000'000;

Cookie cookie(std::string name, std::string domain, std::string value, std::optional<int64_t> expires = {}) {
    Cookie c;
    c.name = std::move(name);
    c.domain = std::move(domain);
    c.value = std::move(value);
    c.expires = expires;
    return c;
}

std::vector<std::string> namesOf(const std::vector<Cookie>& cookies) {
    std::vector<std::string> names;
    for (const Cookie& c : cookies) names.push_back(c.name + "=" + c.value);
    return names;
}

TEST(SessionImportTest, SelectsTheServicesUnexpiredCookiesAndSpotsTheSession) {
    const std::vector<Cookie> source{
        cookie("sessionKey", ".claude.ai", "s1", now + 100),
        cookie("lastActiveOrg", "claude.ai", "o1"),  // lasts for the browser session
        cookie("old", ".claude.ai", "x", now),       // expired this very second
        cookie("sessionKey", ".xclaude.ai", "fake", now + 100),
        cookie("anthropic", ".anthropic.com", "a1", now + 100),
        cookie("__Secure-next-auth.session-token.0", ".chatgpt.com", "c0", now + 100),
        cookie("__Secure-next-auth.session-token.1", ".chatgpt.com", "c1", now + 100),
        cookie("unrelated", ".example.com", "e", now + 100),
    };
    const auto claude = SessionImport::select(ProviderID::claude, source, now);
    EXPECT_TRUE(claude.hasSession);
    EXPECT_EQ(claude.cookieNames(), (std::vector<std::string>{"sessionKey", "lastActiveOrg", "anthropic"}));

    const auto openai = SessionImport::select(ProviderID::openai, source, now);
    EXPECT_TRUE(openai.hasSession);
    EXPECT_EQ(openai.cookies.size(), 2u);

    const auto cursor = SessionImport::select(ProviderID::cursor, source, now);
    EXPECT_FALSE(cursor.hasSession);
    EXPECT_TRUE(cursor.cookies.empty());

    // An expired session cookie is no session.
    const auto stale =
        SessionImport::select(ProviderID::claude, {cookie("sessionKey", ".claude.ai", "s", now - 1)}, now);
    EXPECT_FALSE(stale.hasSession);
}

class SessionImportStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        CookiesFile::write(file, {
                                     cookie("sessionKey", ".claude.ai", "old-claude"),
                                     cookie("stale", "claude.ai", "gone-after-import"),
                                     cookie("WorkosCursorSessionToken", ".cursor.com", "old-cursor"),
                                     cookie("__Secure-next-auth.session-token", ".chatgpt.com", "old-openai"),
                                     cookie("other", ".example.com", "kept"),
                                 });
    }

    TemporaryFolder scratch;
    fs::path file = scratch / "tallyglass/cookies.txt";
    BrowserIdentityStore identities{BrowserIdentityStore::fileBeside(file)};
};

TEST_F(SessionImportStoreTest, ImportReplacesOnlyTheChosenServicesWithASession) {
    CookieStore store(file, nullptr);
    std::vector<ProviderID> replaced;
    store.addSessionClearedObserver([&](ProviderID provider) { replaced.push_back(provider); });
    // What Firefox really stored, plus nothing for Cursor.
    auto read = FirefoxCookieReader::read(fixture("firefox/cookies.sqlite"));
    ASSERT_TRUE(read.ok());
    std::erase_if(read.cookies, [](const Cookie& c) { return c.domain.ends_with("cursor.com"); });

    const auto firefoxAgent =
        std::optional<std::string>("Mozilla/5.0 (X11; Linux x86_64; rv:153.0) Gecko/20100101 Firefox/153.0");
    for (const ProviderID provider : {ProviderID::claude, ProviderID::cursor}) {
        const auto selection = SessionImport::select(provider, read.cookies, now);
        EXPECT_EQ(SessionImport::apply(selection, store, identities, firefoxAgent), provider == ProviderID::claude);
    }

    const auto onDisk = CookiesFile::read(file);
    EXPECT_EQ(namesOf(onDisk),
              (std::vector<std::string>{
                  "WorkosCursorSessionToken=old-cursor",          // no session in the source: kept
                  "__Secure-next-auth.session-token=old-openai",  // not chosen: kept
                  "other=kept",
                  "sessionKey=sk-ant-sid01-fixture-claude-session",
                  "lastActiveOrg=org-fixture-0001",
              }));
    EXPECT_EQ(*store.sharedCookies(), onDisk);
    EXPECT_EQ(test::fileMode(file), 0600);
    EXPECT_EQ(identities.userAgent(ProviderID::claude), firefoxAgent);
    EXPECT_EQ(identities.userAgent(ProviderID::cursor), std::nullopt);
    EXPECT_EQ(identities.userAgentOrDefault(ProviderID::cursor), userAgent);
    EXPECT_EQ(test::fileMode(BrowserIdentityStore::fileBeside(file)), 0600);
    EXPECT_EQ(replaced, std::vector<ProviderID>{ProviderID::claude});

    // A later import without an identity (a cookies.txt file) goes back to the constant.
    const auto openai = SessionImport::select(ProviderID::openai, read.cookies, now);
    identities.setUserAgent(ProviderID::openai, *firefoxAgent);
    EXPECT_TRUE(SessionImport::apply(openai, store, identities, std::nullopt));
    EXPECT_EQ(identities.userAgent(ProviderID::openai), std::nullopt);
    // Whatever was derived from the old session (the cached access token) belonged to it.
    EXPECT_EQ(replaced, (std::vector<ProviderID>{ProviderID::claude, ProviderID::openai}));
}

TEST_F(SessionImportStoreTest, ReplaceSessionIgnoresForeignCookiesAndDuplicates) {
    CookieStore store(file, nullptr);
    EXPECT_TRUE(store.replaceSession(ProviderID::claude, {
                                                             cookie("sessionKey", ".claude.ai", "first"),
                                                             cookie("sessionKey", ".claude.ai", "second"),
                                                             cookie("sneaky", ".cursor.com", "x"),
                                                         }));
    EXPECT_EQ(namesOf(CookiesFile::read(file)), (std::vector<std::string>{
                                                    "WorkosCursorSessionToken=old-cursor",
                                                    "__Secure-next-auth.session-token=old-openai",
                                                    "other=kept",
                                                    "sessionKey=second",
                                                }));
    EXPECT_FALSE(store.replaceSession(ProviderID::copilot, {cookie("x", ".github.com", "y")}));
}

TEST_F(SessionImportStoreTest, ClearingASessionForgetsItsBrowserIdentity) {
    ASSERT_TRUE(identities.setUserAgent(ProviderID::claude, "Agent A"));
    ASSERT_TRUE(identities.setUserAgent(ProviderID::cursor, "Agent C"));
    CookieStore store(file, nullptr);
    store.clearSession(ProviderID::claude);
    EXPECT_EQ(identities.userAgent(ProviderID::claude), std::nullopt);
    EXPECT_EQ(identities.userAgent(ProviderID::cursor), "Agent C");
}

TEST_F(SessionImportStoreTest, IdentityStoreRefusesHeaderBreakingTextAndSurvivesDamage) {
    EXPECT_FALSE(identities.setUserAgent(ProviderID::claude, "Agent\r\nX-Injected: 1"));
    EXPECT_FALSE(identities.setUserAgent(ProviderID::claude, ""));
    writeFile(BrowserIdentityStore::fileBeside(file), "{\"claude\": {\"userAgent\": 12}, \"cursor\": [");
    EXPECT_EQ(identities.userAgent(ProviderID::claude), std::nullopt);
    EXPECT_EQ(identities.userAgentOrDefault(ProviderID::claude), userAgent);
    writeFile(BrowserIdentityStore::fileBeside(file), "{\"claude\": {\"userAgent\": \"A\\nB\"}}");
    EXPECT_EQ(identities.userAgent(ProviderID::claude), std::nullopt);
    EXPECT_TRUE(identities.setUserAgent(ProviderID::cursor, "Agent C"));
    EXPECT_EQ(identities.userAgent(ProviderID::cursor), "Agent C");
}

TEST_F(SessionImportStoreTest, AnUnwritableStoreReportsFailureAndKeepsTheOldFile) {
    const std::string before = fileText(file);
    CookieStore store(file, nullptr);
    // A full disk, for this process only (root ignores folder permissions).
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = store.replaceSession(ProviderID::claude, {cookie("sessionKey", ".claude.ai", "new")});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(fileText(file), before);
}

}  // namespace
}  // namespace tallyglass
