#include "app/signin/SessionAuthWindow.h"
#include "app/signin/SignInWindows.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "support/FileText.h"
#include "support/QtWarningCheck.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the event loop until `done` holds (false after the generous limit).
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

// Runs the event loop for a moment, so that late reports arrive.
void pump() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

// A stand-in for tallyglass-signin: a shell script that logs its arguments and the lines
// it reads to $FAKE_HELPER_LOG, then does what `body` says.
class FakeHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("FAKE_HELPER_LOG", log.c_str(), 1);
        ::setenv("FAKE_HELPER_COOKIES", cookiesFile.c_str(), 1);
    }
    // Each call makes a script of its own, so several can be in use at once.
    QString helper(const std::string& body) {
        const fs::path script = dir / ("helper" + std::to_string(++scripts) + ".sh");
        test::writeFile(script, "#!/bin/sh\necho \"start $*\" >> \"$FAKE_HELPER_LOG\"\n" + body + '\n');
        fs::permissions(script, fs::perms::owner_all);
        return QString::fromStdString(script.string());
    }

    SessionAuthWindow::Options options(QString helperPath) {
        SessionAuthWindow::Options o;
        o.helperPath = std::move(helperPath);
        o.closeDelay = 50ms;
        return o;
    }

    const test::TemporaryFolder folder{"signin-fake"};
    const fs::path& dir = folder.path();
    const fs::path log = dir / "log";
    const fs::path cookiesFile = dir / "cookies.txt";
    int scripts = 0;
    CookieStore store{dir / "never-written" / "cookies.txt", nullptr};
};

TEST(SessionAuthSiteTest, SignInPagePerService) {
    EXPECT_EQ(SessionAuthWindow::Site::forProvider(ProviderID::claude)->signInURL, "https://claude.ai/settings/usage");
    EXPECT_EQ(SessionAuthWindow::Site::forProvider(ProviderID::cursor)->signInURL, "https://cursor.com/dashboard");
    EXPECT_EQ(SessionAuthWindow::Site::forProvider(ProviderID::openai)->signInURL,
              "https://chatgpt.com/#settings/Account");
    EXPECT_EQ(SessionAuthWindow::Site::forProvider(ProviderID::copilot), std::nullopt);

    CookieStore store{fs::temp_directory_path() / "never-written" / "cookies.txt", nullptr};
    SignInWindows windows(store);
    bool called = false;
    windows.present(ProviderID::copilot, [&](auto) { called = true; });
    EXPECT_EQ(windows.window(ProviderID::copilot), nullptr);
    EXPECT_FALSE(called);
}

TEST_F(FakeHelperTest, OpenTwiceRaisesTheRunningHelperAndKeepsTheFirstCallback) {
    // The helper writes the session to cookies.txt as its window closes; "raise" closes
    // this one so the test can see the whole cycle.
    const QString path = helper(
        "while read line; do echo \"read $line\" >> \"$FAKE_HELPER_LOG\"; [ \"$line\" = raise ] && break; done\n"
        "printf 'claude.ai\\tFALSE\\t/\\tTRUE\\t0\\tsessionKey\\tsk\\n' > \"$FAKE_HELPER_COOKIES\"");
    CookieStore cookies(cookiesFile, nullptr);
    SignInWindows windows(cookies, options(path));

    int first = 0, second = 0;
    windows.present(ProviderID::openai, [&](std::optional<std::string> failure) {
        ++first;
        EXPECT_EQ(failure, std::nullopt);
        // The store was re-read before the callback: the refresh sees the new session.
        EXPECT_EQ(cookies.cookieHeader("https://claude.ai/"), "sessionKey=sk");
    });
    SessionAuthWindow* window = windows.window(ProviderID::openai);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isOpen());
    ASSERT_TRUE(waitFor([&] { return test::fileText(log) == "start openai\n"; }));
    windows.present(ProviderID::openai, [&](auto) { ++second; });
    EXPECT_EQ(windows.window(ProviderID::openai), window);

    ASSERT_TRUE(waitFor([&] { return first > 0; }));
    ASSERT_TRUE(waitFor([&] { return !window->isOpen(); }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(test::fileText(log), "start openai\nread raise\n");

    // The same object serves the next sign-in with a fresh helper and the new callback.
    windows.present(ProviderID::openai, [&](auto) { ++second; });
    ASSERT_TRUE(waitFor([&] { return test::fileText(log).ends_with("start openai\n"); }));
    window->open();  // raises it
    ASSERT_TRUE(waitFor([&] { return second == 1; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(test::fileText(log), "start openai\nread raise\nstart openai\nread raise\n");
}

TEST_F(FakeHelperTest, QuittingWithTheWindowOpenAsksTheHelperToCloseAndDoesNotWaitForIt) {
    // The helper closes only once the test lets it, after the window object is gone: a
    // quit that waited for it (or killed it) would never see it finish its last sync.
    const fs::path go = dir / "go";
    const QString path = helper(
        "while read line; do echo \"read $line\" >> \"$FAKE_HELPER_LOG\"; "
        "[ \"$line\" = close ] && break; done\n"
        "while [ ! -e \"" +
        go.string() +
        "\" ]; do sleep 0.05; done\n"
        "echo synced >> \"$FAKE_HELPER_LOG\"");
    {
        SignInWindows windows(store, options(path));
        windows.present(ProviderID::claude, [](auto) { ADD_FAILURE() << "no callback while quitting"; });
        ASSERT_TRUE(waitFor([&] { return test::fileText(log) == "start claude\n"; }));
    }
    test::writeFile(go, "");
    ASSERT_TRUE(waitFor([&] { return test::fileText(log).ends_with("synced\n"); }));
    EXPECT_EQ(test::fileText(log), "start claude\nread close\nsynced\n");
}

TEST_F(FakeHelperTest, AHelperThatFailsEndsInOneCloseSequenceThatSaysWhy) {
    const std::vector<Cookie> saved{Cookie{"sessionKey", "sk", ".claude.ai", "/", true, true, {}}};
    ASSERT_TRUE(CookiesFile::write(cookiesFile, saved));
    CookieStore cookies(cookiesFile, nullptr);

    struct Case {
        const char* name;
        QString helperPath;
        std::optional<std::string> failure;  // a part of the reason
    };
    const Case cases[] = {
        // A crash reports both an error and an exit: the close sequence must still run once.
        {"crash", helper("kill -SEGV $$"), "the web engine stopped unexpectedly"},
        {"engine", helper("exit 1"), "the web engine failed to start (exit status 1)"},
        {"missing", QString::fromStdString((dir / "no-such-helper").string()),
         "the sign-in helper is not installed (" + (dir / "no-such-helper").string() + " is missing)"},
        {"closed", helper("exit 0"), std::nullopt},
    };
    for (const Case& c : cases) {
        // A helper that cannot be started is worth a warning in the log.
        std::optional<test::ExpectedQtWarning> startFailure;
        if (std::string_view(c.name) == "missing")
            startFailure.emplace(QStringLiteral("cannot start the sign-in helper"));
        SessionAuthWindow window(*SessionAuthWindow::Site::forProvider(ProviderID::claude), cookies,
                                 options(c.helperPath));
        int calls = 0, closes = 0;
        std::optional<std::string> failure;
        QObject::connect(&window, &SessionAuthWindow::closed, [&] { ++closes; });
        window.open([&](std::optional<std::string> reason) {
            ++calls;
            failure = std::move(reason);
        });
        ASSERT_TRUE(waitFor([&] { return closes > 0; })) << c.name;
        // Let any second report arrive before counting.
        pump();
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(closes, 1) << c.name;
        EXPECT_FALSE(window.isOpen()) << c.name;
        EXPECT_EQ(failure.has_value(), c.failure.has_value()) << c.name;
        if (failure && c.failure) {
            EXPECT_TRUE(failure->starts_with(*c.failure)) << c.name << ": " << *failure;
        }
        EXPECT_EQ(CookiesFile::read(cookiesFile), saved) << c.name;
        EXPECT_EQ(*cookies.sharedCookies(), saved) << c.name;
    }
}

TEST_F(FakeHelperTest, OpenDuringTheCloseSequenceOpensTheWindowWhenItEnds) {
    SessionAuthWindow window(*SessionAuthWindow::Site::forProvider(ProviderID::cursor), store,
                             options(helper("exit 0")));
    int first = 0, second = 0;
    window.open([&](auto) { ++first; });
    ASSERT_TRUE(waitFor([&] { return window.isClosing(); }));
    window.open([&](auto) { ++second; });
    window.open([&](auto) { second += 100; });  // one kept request, the first
    ASSERT_TRUE(waitFor([&] { return second > 0; }));
    pump();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(test::fileText(log), "start cursor\nstart cursor\n");
}

TEST_F(FakeHelperTest, ForgetEndsTheWindowWithoutItsCallbackThenClearsTheProfile) {
    // A window that stays until told; on "discard" it exits, and a session copy would be
    // the tray's business no more.
    const QString path = helper(
        "[ \"$1\" = --clear ] && exit 0\n"
        "while read line; do echo \"read $line\" >> \"$FAKE_HELPER_LOG\"; "
        "[ \"$line\" = discard ] && exit 0; done");
    SessionAuthWindow window(*SessionAuthWindow::Site::forProvider(ProviderID::claude), store, options(path));
    int callbacks = 0, reopened = 0;
    window.open([&](auto) { ++callbacks; });
    ASSERT_TRUE(waitFor([&] { return test::fileText(log) == "start claude\n"; }));

    bool forgotten = false;
    window.forget([&] {
        forgotten = true;
        // The profile is cleared only once the browser has let go of it.
        EXPECT_EQ(test::fileText(log), "start claude\nread discard\nstart --clear claude\n");
        EXPECT_FALSE(window.isOpen());
    });
    EXPECT_TRUE(window.isForgetting());
    // Connect pressed right after Disconnect waits for the clearing.
    window.open([&](auto) { ++reopened; });
    ASSERT_TRUE(waitFor([&] { return forgotten; }));
    ASSERT_TRUE(waitFor([&] { return test::fileText(log).ends_with("start --clear claude\nstart claude\n"); }));
    EXPECT_EQ(callbacks, 0);
    window.forget();
    ASSERT_TRUE(waitFor([&] { return !window.isForgetting(); }));
    EXPECT_EQ(reopened, 0);

    // Without a window there is only the clearing.
    SessionAuthWindow idle(*SessionAuthWindow::Site::forProvider(ProviderID::cursor), store, options(path));
    forgotten = false;
    idle.forget([&] { forgotten = true; });
    ASSERT_TRUE(waitFor([&] { return forgotten; }));
    EXPECT_TRUE(test::fileText(log).ends_with("start --clear cursor\n"));
}

TEST_F(FakeHelperTest, ClearProfileRunsTheHelpersWindowlessModeInTheBackground) {
    SignInWindows windows(store, options(helper("exit 0")));
    std::optional<bool> result;
    windows.clearProfile(ProviderID::cursor, [&](bool succeeded) { result = succeeded; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_EQ(test::fileText(log), "start --clear cursor\n");

    bool copilotCleared = false;
    windows.clearProfile(ProviderID::copilot, [&](bool) { copilotCleared = true; });
    SessionAuthWindow::clearProfile(ProviderID::claude, helper("exit 3"), [&](bool succeeded) { result = succeeded; });
    ASSERT_TRUE(waitFor([&] { return result == false; }));
    EXPECT_FALSE(copilotCleared);
}

}  // namespace
}  // namespace tallyglass
