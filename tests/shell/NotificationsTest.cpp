// Desktop notifications over a real session bus (the test session's private one) to a
// stand-in server: what a Notify call carries, replacing per window, clicks, a missing
// server; and the tray program's wiring — the menu switch, the panel opened on the card,
// the tray icon that follows a status change at once.

#include "FakeNotificationServer.h"
#include "app/ModelTestKit.h"

#include "app/AppModel.h"
#include "app/notify/UsageNotifier.h"
#include "model/DateTexts.h"
#include "model/ProviderError.h"
#include "shell/AppDelegate.h"
#include "shell/DesktopNotifications.h"
#include "shell/PanelWindow.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMenu>

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using test::FakeNotificationServer;
using test::pumpUntil;

// Builds a notification with fixed summary and body texts. The key decides which earlier
// notification a later one replaces, as the tests with "claude|Weekly" show.
UsageNotification notification(ProviderID provider, std::string key, UsageNotificationKind kind, bool critical) {
    return {.kind = kind,
            .provider = provider,
            .key = std::move(key),
            .summary = "Summary",
            .body = "Body",
            .isCritical = critical};
}

// Every test here talks over a session bus, so with no bus address set the test is skipped rather
// than failed.
class Notifications : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            GTEST_SKIP() << "needs a private session bus: run inside scripts/test-session";
        }
    }
};

// A service's text reaches the summary and the body as the characters it is, on servers
// that apply markup to either.
TEST_F(Notifications, ServiceTextIsEscapedForMarkup) {
    FakeNotificationServer server;
    // start() is true only if the test's own connection is up and both the object path and the
    // service name register.
    ASSERT_TRUE(server.start());
    DesktopNotifications notifications;
    UsageNotification hostile =
        notification(ProviderID::claude, "claude|<b>", UsageNotificationKind::runningLow, false);
    hostile.summary = "Claude \u00b7 <b>Weekly</b> & <a href=\"https://x\">more</a>";
    hostile.body = "<img src=\"file:///etc/passwd\"> 10% left";
    notifications.show(hostile);
    // Waits both for the server to record the call and for the program to handle its reply, so no
    // call is still in flight when the objects go.
    ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 1 && notifications.pendingCalls() == 0; }));
    // Each <, >, & and double quote becomes an entity; the middle dot passes through unchanged.
    EXPECT_EQ(server.calls()[0].summary,
              QString::fromUtf8(
                  "Claude \u00b7 &lt;b&gt;Weekly&lt;/b&gt; &amp; &lt;a href=&quot;https://x&quot;&gt;more&lt;/a&gt;"));
    // The percent sign is not markup and stays as it is.
    EXPECT_EQ(server.calls()[0].body, "&lt;img src=&quot;file:///etc/passwd&quot;&gt; 10% left");
}

TEST_F(Notifications, NotifyCarriesTheAppIconUrgencyAndActionsAndReplacesPerWindow) {
    FakeNotificationServer server;
    ASSERT_TRUE(server.start());
    DesktopNotifications notifications;
    // Also requires no reply outstanding, so the program already knows the id of the last call
    // before the next show.
    const auto shown = [&](std::size_t count) {
        return pumpUntil([&] { return server.calls().size() == count && notifications.pendingCalls() == 0; });
    };

    notifications.show(notification(ProviderID::claude, "claude|Weekly", UsageNotificationKind::runningLow, false));
    ASSERT_TRUE(shown(1));
    const FakeNotificationServer::Call first = server.calls()[0];
    EXPECT_EQ(first.appName, "tallyglass");
    EXPECT_EQ(first.icon, "tallyglass");
    EXPECT_EQ(first.replacesID, 0u);
    EXPECT_EQ(first.summary, "Summary");
    EXPECT_EQ(first.body, "Body");
    EXPECT_EQ(first.actions, (QStringList{"default", "Open tallyglass"}));
    // Urgency must travel as a byte (D-Bus type y); 1 is normal urgency, and the limit-reached
    // notification below carries 2, critical.
    EXPECT_EQ(first.hints.value("urgency").userType(), QMetaType::UChar);
    EXPECT_EQ(first.hints.value("urgency").toInt(), 1);
    EXPECT_EQ(first.hints.value("desktop-entry").toString(), "app.tallyglass");
    // -1 leaves the display time to the server.
    EXPECT_EQ(first.timeout, -1);

    // The same window replaces its notification; another window gets its own.
    notifications.show(notification(ProviderID::claude, "claude|Weekly", UsageNotificationKind::limitReached, true));
    ASSERT_TRUE(shown(2));
    // Same key, so the request names the first id to replace; the fake server then answers with
    // that same id.
    EXPECT_EQ(server.calls()[1].replacesID, first.id);
    EXPECT_EQ(server.calls()[1].hints.value("urgency").toInt(), 2);
    notifications.show(notification(ProviderID::cursor, "cursor", UsageNotificationKind::signedOut, false));
    ASSERT_TRUE(shown(3));
    EXPECT_EQ(server.calls()[2].replacesID, 0u);
    // Actions go as key and label pairs; a signed-out notification adds the sign-in pair after the
    // default one.
    EXPECT_EQ(server.calls()[2].actions, (QStringList{"default", "Open tallyglass", "sign-in", "Sign in"}));

    // Clicks on our notifications are reported; ids the program never got are not.
    std::vector<std::pair<ProviderID, DesktopNotifications::Action>> clicks;
    QObject::connect(&notifications, &DesktopNotifications::actionInvoked,
                     [&](ProviderID id, DesktopNotifications::Action action) { clicks.emplace_back(id, action); });
    // Id 999 was never handed to the program, so this signal must be ignored; the other two map
    // back to the provider whose notification got that id.
    server.invokeAction(999, "default");
    server.invokeAction(server.calls()[2].id, "sign-in");
    server.invokeAction(first.id, "default");
    // The order checks below rely on the signals arriving in the order they were sent.
    ASSERT_TRUE(pumpUntil([&] { return clicks.size() == 2; }));
    EXPECT_EQ(clicks[0], std::pair(ProviderID::cursor, DesktopNotifications::Action::signIn));
    EXPECT_EQ(clicks[1], std::pair(ProviderID::claude, DesktopNotifications::Action::openPanel));
}

// Captures the program's log lines while it lives.
class LogCapture {
public:
    // Enables debug output for the shell category and clears lines left by an earlier capture,
    // because the store is static and outlives each instance.
    LogCapture() {
        QLoggingCategory::setFilterRules(QStringLiteral("app.tallyglass.shell.debug=true"));
        lines().clear();
        // The lambda captures nothing because a message handler is a plain function pointer; that
        // is why the lines live in a static store.
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) { lines().emplace_back(type, text); });
    }
    ~LogCapture() {
        // Puts back the earlier handler and drops the filter rules so later tests log as before.
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    static std::vector<std::pair<QtMsgType, QString>>& lines() {
        static std::vector<std::pair<QtMsgType, QString>> captured;
        return captured;
    }

private:
    QtMessageHandler previous_ = nullptr;
};

TEST_F(Notifications, WithoutAServerItLogsOnceAtDebugLevelAndCarriesOn) {
    LogCapture log;
    DesktopNotifications notifications;
    for (int i = 0; i < 3; ++i) {
        // Three shows with no server on the bus: only the first failure may be logged.
        notifications.show(notification(ProviderID::claude, "claude|Weekly", UsageNotificationKind::runningLow, false));
    }
    ASSERT_TRUE(pumpUntil([&] { return notifications.pendingCalls() == 0; }));
    int missing = 0;
    for (const auto& [type, text] : LogCapture::lines()) {
        // Any message above debug level fails the test, whatever produced it.
        EXPECT_EQ(type, QtDebugMsg) << text.toStdString();
        if (text.contains("no notification server")) ++missing;
    }
    EXPECT_EQ(missing, 1);
}

// The tray program with a scripted Claude adapter and a hand-driven clock.
class TrayNotifications : public Notifications {
protected:
    void SetUp() override {
        Notifications::SetUp();
        // The base skipped for lack of a bus, so nothing else may be set up.
        if (IsSkipped()) return;
        ASSERT_TRUE(server.start());
        // Fixed locale and time zone keep the reset texts comparable as written.
        DateTexts::setOverrides({"en_US", "UTC"});
        ProviderTable table;
        table[ProviderID::claude] = claude;
        // The delegate gets the scripted Claude adapter and the manual clock, and every provider
        // reports itself signed in.
        delegate =
            std::make_unique<AppDelegate>(AppDelegate::Options{.settings = &settings,
                                                               .autostartFile = folder.path() / "autostart.desktop",
                                                               .providers = std::move(table),
                                                               .clock = clock,
                                                               .findSignIns = test::signedInEverywhere()});
    }
    void TearDown() override { DateTexts::setOverrides({}); }

    // Moves the clock ten minutes on, asks the model to refresh Claude, and answers that request
    // with the given used fraction. Example: the first answer in a test runs at start plus 600 s,
    // so with the default reset at start plus 5 h, 4h50m remain.
    void answer(double used, std::optional<Date> resetsAt = std::nullopt) {
        clock->current = clock->current.addingTimeInterval(600);
        bool done = false;
        // done is set by the refresh callback; the wait below keeps this frame alive until then,
        // since the lambda holds it by reference.
        delegate->model().refresh(ProviderID::claude, [&] { done = true; });
        // Answers only once the adapter has received request number calls.
        ASSERT_TRUE(pumpUntil([&] { return claude->calls() > calls; }));
        ProviderSnapshot snapshot = test::snapshotOf(ProviderID::claude, used, clock->current, "Current session");
        snapshot.windows[0].resetsAt = resetsAt.value_or(reset);
        claude->succeed(calls++, snapshot);
        ASSERT_TRUE(pumpUntil([&] { return done; }));
    }

    QAction* menuItem(const QString& title) {
        for (QAction* action : delegate->menu().actions()) {
            if (action->text() == title) return action;
        }
        return nullptr;
    }

    // Declared first so it is destroyed last, after the delegate that sends to it; settings
    // likewise outlives the delegate.
    FakeNotificationServer server;
    test::TempFolder folder;
    SettingsStore settings{folder.path() / "settings.json"};
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<test::ScriptedProvider> claude = std::make_shared<test::ScriptedProvider>(ProviderID::claude);
    // Five hours after the clock's starting time; each answer brings the clock ten minutes closer.
    Date reset = clock->current.addingTimeInterval(5 * 3'600);
    // Index of the next adapter request to answer, raised by each answer.
    int calls = 0;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(TrayNotifications, TheTrayShowsAChangeInTheSameTurnAndTheWarningFollows) {
    // Connected after the delegate's own wiring, so it runs where the panel has just
    // redrawn: the tray must already show the same figures.
    std::vector<QString> toolTipsSeen;
    // Server call counts taken at the moment of each status change.
    std::vector<std::size_t> notificationsSeen;
    QObject::connect(&delegate->model(), &AppModel::statusChanged, [&] {
        toolTipsSeen.push_back(delegate->trayToolTip());
        EXPECT_EQ(delegate->trayFace(), TrayIconFace::forStatuses(delegate->model().statuses()));
        // The tooltip's first line is the label; one line per service follows.
        EXPECT_EQ(delegate->trayToolTip().section('\n', 0, 0),
                  QString::fromStdString(delegate->model().compactSummary()));
        notificationsSeen.push_back(server.calls().size());
    });

    // 0.9 used leaves 10%, a critical tone; the clock is ten minutes on, so 4h50m remain.
    answer(0.9);
    EXPECT_EQ(delegate->trayFace().remainingPercent, 10);
    EXPECT_EQ(delegate->trayFace().tone, WindowTone::critical);
    EXPECT_EQ(toolTipsSeen.back().section('\n', 0, 0).toStdString(), "Cl 10% \u00b7 4h50m");
    EXPECT_TRUE(toolTipsSeen.back()
                    .section('\n', 1, 1)
                    .startsWith(QString::fromUtf8("Claude: Pro \u00b7 Current session 10% left \u00b7 resets in ")))
        << toolTipsSeen.back().toStdString();
    // The warning could not have reached the server before the tray showed the change.
    EXPECT_EQ(notificationsSeen.back(), 0u);
    // The Notify call arrives only after its bus round trip, later than the status change.
    ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 1; }));
    EXPECT_EQ(server.calls()[0].summary, QString::fromUtf8("Claude \u00b7 Current session"));
    EXPECT_EQ(server.calls()[0].body, "10% left, resets in 4h 50m");

    // A click on it opens the panel on Claude's card.
    delegate->model().setSelectedTab(ProviderID::cursor);
    server.invokeAction(server.calls()[0].id, "default");
    ASSERT_TRUE(pumpUntil([&] { return delegate->panel().isVisible(); }));
    EXPECT_EQ(delegate->model().selectedTab(), ProviderID::claude);
}

// 60 % → 85 % → 85 % → 100 % → reset → 30 %: two notifications of one window, the
// second replacing the first on screen.
TEST_F(TrayNotifications, ASequenceReachesTheServerAsOneWindowsWarnings) {
    // A new window: the fifth answer moves the reset five hours further on.
    const Date nextReset = reset.addingTimeInterval(5 * 3'600);
    for (const auto& [used, resetsAt] :
         {std::pair{0.6, reset}, {0.85, reset}, {0.85, reset}, {1.0, reset}, {0.0, nextReset}, {0.3, nextReset}}) {
        // Answers land at 10, 20, 30, 40, 50 and 60 minutes. 60% does not warn; 85% at 20 minutes
        // warns with 4h40m left; the repeated 85% adds nothing; 100% at 40 minutes gives the limit
        // warning with 4h20m left; the new window's 0% and 30% add nothing.
        answer(used, resetsAt);
    }
    DesktopNotifications probe;  // answered after anything the program sent before it
    probe.show(notification(ProviderID::copilot, "probe", UsageNotificationKind::runningLow, false));
    ASSERT_TRUE(pumpUntil([&] { return probe.pendingCalls() == 0; }));

    const std::vector<FakeNotificationServer::Call> calls = server.calls();
    // Two warnings from the program, then the probe.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].body, "15% left, resets in 4h 40m");
    EXPECT_EQ(calls[0].hints.value("urgency").toInt(), 1);
    EXPECT_EQ(calls[1].summary, QString::fromUtf8("Claude \u00b7 Current session"));
    EXPECT_EQ(calls[1].body, QString::fromUtf8("Limit reached, resets in 4h 20m"));
    EXPECT_EQ(calls[1].hints.value("urgency").toInt(), 2);
    // The limit warning belongs to the same window, so it replaces the running-low one on screen.
    EXPECT_EQ(calls[1].replacesID, calls[0].id);
    EXPECT_EQ(calls[2].summary, "Summary");
}

TEST_F(TrayNotifications, TheMenuSwitchIsOnByDefaultAndSilencesWarnings) {
    QAction* item = menuItem(QStringLiteral("Notifications"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->isChecked());

    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(settings.value(UsageNotifier::enabledKey), nlohmann::json(false));
    // 95% and 100% used would each warn with the switch on.
    answer(0.95);
    answer(1.0);

    // Nothing reached the server: a call would be answered long before this one is.
    DesktopNotifications probe;
    probe.show(notification(ProviderID::copilot, "probe", UsageNotificationKind::runningLow, false));
    ASSERT_TRUE(pumpUntil([&] { return probe.pendingCalls() == 0; }));
    // Only the probe's call arrived.
    ASSERT_EQ(server.calls().size(), 1u);
    EXPECT_EQ(server.calls()[0].appName, "tallyglass");
    EXPECT_EQ(server.calls()[0].summary, "Summary");

    // The choice outlives the program.
    delegate.reset();
    delegate = std::make_unique<AppDelegate>(
        AppDelegate::Options{.settings = &settings, .autostartFile = folder.path() / "autostart.desktop"});
    EXPECT_FALSE(menuItem(QStringLiteral("Notifications"))->isChecked());
}

}  // namespace
}  // namespace tallyglass
