// The real helper against a page on a loopback server: the web engine sets the cookies,
// the session mirrors them into cookies.txt, the profile keeps them for the next run, and
// the windowless clearing removes the service's session from the profile.

#include "auth/CookiesFile.h"
#include "auth/ProfileCookieDatabase.h"
#include "signin/SignInCommand.h"
#include "signin/SignInPaths.h"
#include "signin/SignInSession.h"
#include "signin/SignInWindow.h"
#include "support/LoopbackServer.h"
#include "support/TemporaryFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkCookie>
#include <QTest>
#include <QThread>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

// Runs the event loop until `done` holds or `limitMs` passes; the web engine starts slowly.
bool waitFor(const std::function<bool()>& done, int limitMs = 90000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return done();
}

std::set<std::string> names(const std::vector<Cookie>& cookies) {
    std::set<std::string> out;
    for (const Cookie& c : cookies) out.insert(c.name);
    return out;
}

const test::Reply page(std::vector<std::pair<std::string, std::string>> headers = {}) {
    return test::Reply{.status = 200,
                       .body = "<html><body><h1>Welcome</h1></body></html>",
                       .contentType = "text/html",
                       .headers = std::move(headers),
                       .delay = {},
                       .neverAnswer = false,
                       .streamedBytes = 0};
}

const test::Reply htmlPage(std::string body) {
    test::Reply reply = page();
    reply.body = std::move(body);
    return reply;
}

class SignInSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
        paths = SignInPaths::forProvider(ProviderID::claude);
        ASSERT_EQ(paths.profileFolder, dir / "tallyglass" / "webengine" / "claude");
        ASSERT_EQ(paths.cookiesFile, dir / "tallyglass" / "cookies.txt");
    }
    // One sign-in window from start to close; `whileOpen` runs once the page has loaded.
    void runSession(const std::string& url, const std::function<void(SignInSession&)>& whileOpen = {}) {
        SignInSession session(ProviderID::claude, paths, QUrl(QString::fromStdString(url)));
        std::optional<bool> loaded;
        bool finished = false;
        QObject::connect(&session, &SignInSession::pageLoaded, [&](bool ok) { loaded = ok; });
        QObject::connect(&session, &SignInSession::finished, [&] { finished = true; });
        session.start();
        ASSERT_TRUE(waitFor([&] { return loaded.has_value(); })) << "the page never loaded";
        EXPECT_TRUE(*loaded);
        EXPECT_EQ(session.window()->windowTitle().toStdString(), "Claude \u2014 Sign In");
        if (whileOpen) whileOpen(session);
        session.close();
        ASSERT_TRUE(waitFor([&] { return finished; })) << "the session never finished";
        EXPECT_EQ(session.profile(), nullptr);
    }

    const test::TemporaryFolder folder{"signin-session"};
    const fs::path& dir = folder.path();
    SignInPaths paths;
};

TEST_F(SignInSessionTest, MirrorsTheProfileAcrossRunsAndClearingRemovesTheSession) {
    test::LoopbackServer server;
    server.reply("/signin",
                 page({{"Set-Cookie", "sid=abc; Path=/"}, {"Set-Cookie", "pref=dark; Max-Age=3600; Path=/"}}));
    server.reply("/plain", page());
    // cookies.txt already holds the Cursor session (another profile's) and a Claude cookie
    // this profile no longer has.
    ASSERT_TRUE(CookiesFile::write(paths.cookiesFile, {Cookie{"token", "t", "cursor.com", "/", true, true, {}},
                                                       Cookie{"stale", "s", ".claude.ai", "/", true, true, {}}}));

    // First run: the page sets two cookies; later the service's own session cookie arrives.
    runSession(server.url("/signin"), [&](SignInSession& session) {
        // The first change is copied at once, while the window is still open.
        ASSERT_TRUE(waitFor([&] { return names(CookiesFile::read(paths.cookiesFile)).contains("sid"); }));
        // Past the 2-second rule, a later change is copied at once too.
        waitFor([] { return false; }, 2100);
        QNetworkCookie sessionKey("sessionKey", "sk");
        sessionKey.setDomain(".claude.ai");
        sessionKey.setPath("/");
        session.profile()->cookieStore()->setCookie(sessionKey, QUrl("https://claude.ai/"));
        EXPECT_TRUE(waitFor([&] { return names(CookiesFile::read(paths.cookiesFile)).contains("sessionKey"); }));
    });
    EXPECT_EQ(names(CookiesFile::read(paths.cookiesFile)),
              (std::set<std::string>{"token", "sid", "pref", "sessionKey"}));
    // The engine finishes writing its database on its own threads after the profile is gone
    // (in the helper, before the process exits).
    const std::set<std::string> expected{"sid", "pref", "sessionKey"};
    EXPECT_TRUE(waitFor(
        [&] {
            return names(ProfileCookieDatabase::read(paths.cookieDatabase()).value_or(std::vector<Cookie>{})) ==
                   expected;
        },
        30000))
        << "the profile never stored its cookies";

    // Second run: nothing changes, yet the stored session reaches cookies.txt.
    fs::remove(paths.cookiesFile);
    runSession(server.url("/plain"));
    EXPECT_EQ(names(CookiesFile::read(paths.cookiesFile)), (std::set<std::string>{"sid", "pref", "sessionKey"}));
    // The profile presents the program's one browser identity.
    ASSERT_FALSE(server.requests("/plain").empty());
    EXPECT_NE(server.requests("/plain").back().header("User-Agent").value_or("").find("Chrome/"), std::string::npos);

    // A disconnect clears the Claude session from the profile, nothing else.
    char program[] = "tallyglass-signin";
    char clear[] = "--clear";
    char claude[] = "claude";
    char* argv[] = {program, clear, claude, nullptr};
    EXPECT_EQ(runSignInCommand(3, argv), 0);
    EXPECT_EQ(names(*ProfileCookieDatabase::read(paths.cookieDatabase())), (std::set<std::string>{"sid", "pref"}));
    fs::remove(paths.cookiesFile);
    runSession(server.url("/plain"));
    EXPECT_EQ(names(CookiesFile::read(paths.cookiesFile)), (std::set<std::string>{"sid", "pref"}));
}

TEST_F(SignInSessionTest, OpensWithTheStoredSessionAndWritesBackOnlyASessionTheBrowserHolds) {
    test::LoopbackServer server;
    server.reply("/plain", page());
    const Cookie cursor{"WorkosCursorSessionToken", "t", "cursor.com", "/", true, true, {}};
    const Cookie note{"theme", "dark", ".claude.ai", "/", true, false, {}};
    const Cookie sessionKey{"sessionKey", "sk-imported", ".claude.ai", "/", true, true, {}};

    // No session anywhere but a cookie of the service's: closing signed out keeps it.
    ASSERT_TRUE(CookiesFile::write(paths.cookiesFile, {cursor, note}));
    runSession(server.url("/plain"));
    EXPECT_EQ(CookiesFile::read(paths.cookiesFile), (std::vector<Cookie>{cursor, note}));

    // A session from elsewhere (an import): the browser gets it before the page loads,
    // and closing the window keeps it.
    ASSERT_TRUE(CookiesFile::write(paths.cookiesFile, {cursor, sessionKey}));
    runSession(server.url("/plain"));
    EXPECT_EQ(CookiesFile::read(paths.cookiesFile), (std::vector<Cookie>{cursor, sessionKey}));
    EXPECT_TRUE(waitFor(
        [&] {
            return names(ProfileCookieDatabase::read(paths.cookieDatabase()).value_or(std::vector<Cookie>{}))
                .contains("sessionKey");
        },
        30000))
        << "the profile never held the stored session";

    // Signing out in the page removes it.
    runSession(server.url("/plain"), [&](SignInSession& session) {
        QNetworkCookie cookie("sessionKey", "sk-imported");
        cookie.setDomain(".claude.ai");
        cookie.setPath("/");
        bool removed = false;
        QObject::connect(session.profile()->cookieStore(), &QWebEngineCookieStore::cookieRemoved,
                         [&](const QNetworkCookie& gone) { removed = removed || gone.name() == "sessionKey"; });
        session.profile()->cookieStore()->deleteCookie(cookie, QUrl("https://claude.ai/"));
        ASSERT_TRUE(waitFor([&] { return removed; }, 30000));
    });
    EXPECT_EQ(CookiesFile::read(paths.cookiesFile), std::vector<Cookie>{cursor});

    // A window the tray ends for a disconnect writes nothing more: the session the page
    // set after the last copy stays out of cookies.txt.
    server.reply("/signin", page({{"Set-Cookie", "sid=abc; Path=/"}}));
    SignInSession session(ProviderID::claude, paths, QUrl(QString::fromStdString(server.url("/signin"))));
    bool finished = false;
    QObject::connect(&session, &SignInSession::finished, [&] { finished = true; });
    session.start();
    ASSERT_TRUE(waitFor([&] { return session.syncCount() == 1; }));
    QNetworkCookie late("sessionKey", "sk-late");
    late.setDomain(".claude.ai");
    late.setPath("/");
    session.profile()->cookieStore()->setCookie(late, QUrl("https://claude.ai/"));
    session.discard();
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_FALSE(names(CookiesFile::read(paths.cookiesFile)).contains("sessionKey"));
}

TEST_F(SignInSessionTest, PopupsShareTheProfileAndCloseWithTheirPageOrTheirOpener) {
    test::LoopbackServer server;
    server.reply("/opener", htmlPage("<html><body><script>window.open('/popup', 'auth', 'width=480,height=520');"
                                     "</script></body></html>"));
    test::Reply popupPage = page({{"Set-Cookie", "fromPopup=1; Path=/"}});
    popupPage.body = "<html><head><title>Authorize tallyglass</title></head><body>Allow?</body></html>";
    server.reply("/popup", popupPage);

    SignInSession session(ProviderID::claude, paths, QUrl(QString::fromStdString(server.url("/opener"))));
    bool finished = false;
    QObject::connect(&session, &SignInSession::finished, [&] { finished = true; });
    session.start();
    ASSERT_TRUE(waitFor([&] { return session.popups().size() == 1; })) << "no popup window";
    SignInWindow* popup = session.popups().front();
    EXPECT_EQ(popup->browser()->page()->profile(), session.profile());
    ASSERT_TRUE(waitFor([&] { return popup->addressText().endsWith("/popup"); }));
    // A loopback page is plain http.
    EXPECT_EQ(popup->securityText(), "Not secure");
    EXPECT_TRUE(waitFor([&] { return names(CookiesFile::read(paths.cookiesFile)).contains("fromPopup"); }));
    // The user can tell it from the sign-in window: the page's size and title, set off.
    EXPECT_TRUE(waitFor([&] { return popup->windowTitle() == "Authorize tallyglass"; }))
        << popup->windowTitle().toStdString();
    EXPECT_TRUE(waitFor([&] { return popup->browser()->size() == QSize(480, 520); }))
        << popup->browser()->width() << "x" << popup->browser()->height();
    EXPECT_NE(popup->pos(), session.window()->pos());
    EXPECT_EQ(session.window()->windowTitle(), "Claude \u2014 Sign In");

    // The popup's own script closes it.
    popup->browser()->page()->runJavaScript(QStringLiteral("window.close()"));
    ASSERT_TRUE(waitFor([&] { return session.popups().empty(); })) << "window.close() left the popup open";

    // Another one goes when its opener closes.
    session.window()->browser()->page()->runJavaScript(QStringLiteral("window.open('/popup')"));
    ASSERT_TRUE(waitFor([&] { return session.popups().size() == 1; }));
    session.close();
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_TRUE(session.popups().empty());
}

TEST_F(SignInSessionTest, TheWindowShowsWhereItIsAndGoesBackReloadsAndClosesFromTheKeyboard) {
    test::LoopbackServer server;
    server.reply("/first", page());
    server.reply("/second", page());
    SignInSession session(ProviderID::claude, paths, QUrl(QString::fromStdString(server.url("/first"))));
    int loads = 0;
    bool finished = false;
    QObject::connect(&session, &SignInSession::pageLoaded, [&] { ++loads; });
    QObject::connect(&session, &SignInSession::finished, [&] { finished = true; });
    session.start();
    // A first sign-in (before the tray program has written anything) makes the folders
    // that will hold the session, each private.
    for (const fs::path& folder : {dir / "tallyglass", paths.profileFolder}) {
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
    }
    SignInWindow* window = session.window();
    ASSERT_TRUE(waitFor([&] { return loads == 1; }));
    EXPECT_EQ(window->addressText().toStdString(), server.url("/first"));
    EXPECT_FALSE(window->canGoBack());
    // Shortcuts go to the active window; the offscreen platform activates none by itself.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // Loaded by the program: the engine skips, on the way back, an entry that a script
    // left without the user's touch.
    window->browser()->load(QUrl(QString::fromStdString(server.url("/second"))));
    ASSERT_TRUE(waitFor([&] { return loads == 2; }));
    EXPECT_EQ(window->addressText().toStdString(), server.url("/second"));
    EXPECT_TRUE(window->canGoBack());

    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    // (A page restored from the back-forward cache need not report a load.)
    ASSERT_TRUE(waitFor([&] { return window->addressText().toStdString() == server.url("/first"); }, 20000))
        << "Alt+Left did not go back";
    ASSERT_TRUE(waitFor([&] { return !window->browser()->page()->isLoading(); }, 20000));
    loads = 0;
    QTest::keyClick(window, Qt::Key_F5);
    ASSERT_TRUE(waitFor([&] { return loads == 1; }, 20000)) << "F5 did not reload";
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return loads == 2; }, 20000)) << "Ctrl+R did not reload";
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return finished; }, 20000)) << "Ctrl+W did not close the window";
}

}  // namespace
}  // namespace tallyglass
