#include "shell/AppDelegate.h"

#include "app/AppModel.h"
#include "app/notify/UsageNotifier.h"
#include "auth/CookieStore.h"
#include "auth/browsers/PrivateDatabaseCopy.h"
#include "model/ProviderTraits.h"
#include "net/HTTPSession.h"
#include "shell/NetworkWatch.h"
#include "shell/PanelWindow.h"
#include "shell/ShellLog.h"
#include "shell/StatusNotifierWatch.h"
#include "shell/TrayIconPainter.h"
#include "shell/WaylandBuffers.h"
#include "shell/XEmbedTray.h"
#include "tools/BugReport.h"
#include "ui/controls/LinkNotice.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>

#include <chrono>
#include <iostream>

namespace tallyglass {
namespace {

constexpr int labelIntervalMilliseconds = 10'000;
constexpr std::chrono::seconds startWarningsHeldAtMost{90};
const char* const initialLabel = "\u2014";

}  // namespace

AppDelegate::AppDelegate(Options options, QObject* parent)
    : QObject(parent),
      cookies_(*new CookieStore(CookieStore::defaultCookiesFile(), nullptr)),
      authWindows_(cookies_),
      autostart_(options.autostartFile.empty() ? AutostartEntry::defaultFile() : options.autostartFile,
                 QCoreApplication::applicationFilePath().toStdString()) {
    try {
        autostart_.migrateFrom(autostart_.file().parent_path() / AutostartEntry::oldFileName);
    } catch (const AutostartError& error) {
        qCWarning(shellLog, "%s", error.what());
    }
    SettingsStore* settings = options.settings;
    if (settings == nullptr) {
        ownSettings_ = std::make_unique<SettingsStore>(SettingsStore::defaultFile());
        settings = ownSettings_.get();
    }
    // Nothing here writes the settings on the UI thread: every save (the figures, the
    // theme, the pins, the notifications' memory) goes through the model's UsageStore,
    // which waits for another process's lock on a worker.
    ProviderTable providers =
        options.providers ? std::move(*options.providers) : makeProviderTable(std::make_shared<HTTPSession>());
    connectSessionClearing(cookies_, providers);
    AppAccountStores stores;
    stores.gitHubKeyring = GitHubToken::Keyring::secretService();
    stores.findSignIns = std::move(options.findSignIns);
    stores.clearBrowserProfile = [this](ProviderID id, std::function<void()> cleared) {
        authWindows_.forget(id, std::move(cleared));
    };
    appModel_ = std::make_unique<AppModel>(std::nullopt, *settings, cookies_, std::move(providers),
                                           std::move(options.clock), std::move(stores));
    appModel_->setPresentSignIn(authWindows_.presenter());

    popover_ = std::make_unique<PanelWindow>(*appModel_);
    connect(popover_.get(), &PanelWindow::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(popover_.get(), &PanelWindow::reportBugRequested, this, [this] {
        BugReport::OpenNewIssueActions actions;
        actions.openURL = [panel = popover_.get()](const QUrl& url) { LinkNotice::openFrom(panel, url); };
        BugReport::openNewIssue(*appModel_, std::move(actions));
    });
    connect(popover_.get(), &PanelWindow::closeRequested, this, [this] {
        // Without a tray, the window is all there is of the program: closing it quits.
        if (!hasTray()) QCoreApplication::quit();
    });

    // Connected after the panel and before the notifier: a status change redraws the panel,
    // then the tray, and only then may a notification say the same thing.
    shownToolTip_ = QString::fromUtf8(initialLabel);
    connect(appModel_.get(), &AppModel::statusChanged, this, &AppDelegate::updateLabel);
    connect(appModel_.get(), &AppModel::statusChanged, &memoryTrim_, &MemoryTrim::soon);
    connect(popover_.get(), &PanelWindow::buffersReleased, &memoryTrim_, &MemoryTrim::soon);
    notifier_ = std::make_unique<UsageNotifier>(
        *appModel_, *settings, [this](const UsageNotification& notification) { notifications_.show(notification); });
    connect(&notifications_, &DesktopNotifications::actionInvoked, this, &AppDelegate::handleNotificationAction);

    buildMenu();

    labelTimer_.setInterval(labelIntervalMilliseconds);
    connect(&labelTimer_, &QTimer::timeout, this, &AppDelegate::updateLabel);
}

AppDelegate::~AppDelegate() {
    // The tray icon and the menu refer to each other; the icon goes first.
    delete statusItem_;
    statusItem_ = nullptr;
}

void AppDelegate::start() {
    // The tray reads browsers (a followed session, the panel's browser sign-ins): copies
    // of their cookie databases that a killed run left are removed now, not first when
    // this run happens to make one.
    PrivateDatabaseCopy::removeStaleCopies();
    watch_ = new StatusNotifierWatch(QDBusConnection::sessionBus(), this);
    connect(watch_, &StatusNotifierWatch::registered, this, [this] {
        if (hasTray()) return;
        qCDebug(shellLog) << "a StatusNotifier watcher appeared";
        if (setupTrayIcon()) updateLabel();
    });

    const bool trayFound = (watch_->isRegistered() || XEmbedTray::isPresent()) && setupTrayIcon();
    // Before any window is shown (the no-tray window draws its own title bar on Wayland).
    WaylandBuffers::restoreEnvironment();
    if (!trayFound) {
        std::cerr << "tallyglass: no system tray found; showing the panel as a window "
                     "(the icon appears once a tray does)\n";
        showPanel();
    }

    appModel_->watchCookieFile([this](ProviderID id) {
        const SessionAuthWindow* window = authWindows_.window(id);
        return window != nullptr && window->isOpen();
    });
    // The cached figures and the first refresh of every service arrive within seconds of
    // each other: their warnings go out together, as one.
    notifier_->hold();
    appModel_->start([this] {
        notifier_->release();
        updateLabel();
    });
    // A first refresh that hangs (a keyring that never answers) holds back no warning for
    // longer than this.
    QTimer::singleShot(startWarningsHeldAtMost, this, [this] { notifier_->release(); });
    labelTimer_.start();
    networkWatch_ = std::make_unique<NetworkWatch>([this] { appModel_->networkAvailable(); });
}

bool AppDelegate::setupTrayIcon() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    statusItem_ = new QSystemTrayIcon(this);
    statusItem_->setIcon(TrayIconPainter::icon(shownFace_));
    statusItem_->setToolTip(shownToolTip_);
    statusItem_->setContextMenu(menu_.get());
    connect(statusItem_, &QSystemTrayIcon::activated, this, &AppDelegate::handleActivation);
    statusItem_->show();
    qCDebug(shellLog) << "tray icon shown";
    return true;
}

void AppDelegate::updateLabel() {
    const QString summary = QString::fromStdString(appModel_->toolTip());
    const TrayIconFace face = TrayIconFace::forStatuses(appModel_->statuses());
    // Qt's StatusNotifier backend sends a D-Bus signal for every setToolTip and setIcon,
    // changed or not, which wakes the tray host for nothing: only changes are passed on.
    const bool toolTipChanged = summary != shownToolTip_;
    const bool faceChanged = face != shownFace_;
    shownToolTip_ = summary;
    shownFace_ = face;
    if (statusItem_ == nullptr) return;
    if (toolTipChanged) statusItem_->setToolTip(summary);
    if (faceChanged) statusItem_->setIcon(TrayIconPainter::icon(face));
}

void AppDelegate::handleActivation(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger: togglePanel(); break;
        // The menu itself is shown by Qt or by the tray host.
        case QSystemTrayIcon::Context: closePanel(); break;
        default: break;
    }
}

void AppDelegate::togglePanel() {
    if (popover_->isVisible() && popover_->mode() == PanelWindow::Mode::popup) {
        closePanel();
    } else if (!popover_->justDismissedByFocusLoss()) {
        showPanelAtTray();
    }
}

void AppDelegate::showPanel() {
    qCDebug(shellLog) << "show panel";
    if (!hasTray()) {
        popover_->setMode(PanelWindow::Mode::window);
        popover_->present({}, QCursor::pos());
        return;
    }
    // The window shown before the tray appeared stays a window until it is closed.
    if (popover_->mode() == PanelWindow::Mode::window && popover_->isVisible()) {
        popover_->present({}, QCursor::pos());
        return;
    }
    // Not from the tray (a second launch, a notification): the pointer may be anywhere.
    popover_->setMode(PanelWindow::Mode::popup);
    popover_->presentAgain();
}

void AppDelegate::showPanelAtTray() {
    if (!hasTray() || (popover_->mode() == PanelWindow::Mode::window && popover_->isVisible())) {
        showPanel();
        return;
    }
    qCDebug(shellLog) << "show panel";
    popover_->setMode(PanelWindow::Mode::popup);
    popover_->present(statusItem_->geometry(), QCursor::pos());
}

void AppDelegate::closePanel() {
    if (popover_->mode() == PanelWindow::Mode::popup) popover_->dismiss();
    memoryTrim_.soon();
}

void AppDelegate::buildMenu() {
    menu_ = std::make_unique<QMenu>();
    // Some tray hosts (the GNOME AppIndicator extension among them) never pass on a left
    // click: every click opens this menu, so it must also open the panel.
    QAction* open = menu_->addAction(QStringLiteral("Open tallyglass"), this, &AppDelegate::showPanelAtTray);
    menu_->setDefaultAction(open);
    menu_->addSeparator();
    startAtLogin_ = menu_->addAction(QStringLiteral("Start at login"));
    startAtLogin_->setCheckable(true);
    startAtLogin_->setChecked(autostart_.isEnabled());
    connect(startAtLogin_, &QAction::triggered, this, &AppDelegate::setStartAtLogin);
    // The file may have been removed by hand, or by a desktop's own settings.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { startAtLogin_->setChecked(autostart_.isEnabled()); });
    notificationsEnabled_ = menu_->addAction(QStringLiteral("Notifications"));
    notificationsEnabled_->setCheckable(true);
    notificationsEnabled_->setChecked(notifier_->isEnabled());
    connect(notificationsEnabled_, &QAction::triggered, this, [this](bool enabled) { notifier_->setEnabled(enabled); });
    menu_->addSeparator();
    QAction* quit =
        menu_->addAction(QStringLiteral("Quit tallyglass"), qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void AppDelegate::handleNotificationAction(ProviderID provider, DesktopNotifications::Action action) {
    // A service that signs in with a pasted token has no sign-in window: its card takes
    // the token, so the panel opens on it.
    if (action == DesktopNotifications::Action::signIn && traits(provider).signIn == SignInKind::webSession) {
        appModel_->connect(provider);
        return;
    }
    appModel_->setSelectedTab(provider);
    showPanel();
}

void AppDelegate::setStartAtLogin(bool enabled) {
    try {
        autostart_.setEnabled(enabled);
    } catch (const AutostartError& error) {
        qCWarning(shellLog, "%s", error.what());
        if (statusItem_ != nullptr) {
            statusItem_->showMessage(QStringLiteral("tallyglass"), QString::fromStdString(error.what()),
                                     QSystemTrayIcon::Warning);
        }
    }
    startAtLogin_->setChecked(autostart_.isEnabled());
}

}  // namespace tallyglass
