#pragma once

// Qt first, for moc (see cmake/Layer.cmake).
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/refresh/RefreshClock.h"
#include "app/signin/SignInDiscovery.h"
#include "app/signin/SignInWindows.h"
#include "app/store/SettingsStore.h"
#include "auth/CookieStore.h"
#include "providers/ProviderTable.h"
#include "shell/AutostartEntry.h"
#include "shell/DesktopNotifications.h"
#include "shell/MemoryTrim.h"
#include "shell/TrayIconFace.h"

#include <filesystem>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace tallyglass {

class AppModel;
class NetworkWatch;
class PanelWindow;
class StatusNotifierWatch;
class UsageNotifier;

// The tray program's composition root: it builds the cookie store, the HTTP session and
// the adapters that send through it (each told by the store when its service's session is
// cleared), the keyring calls and the one app model, and wires them to the sign-in
// windows, the tray icon with its label (icon face and tooltip) and menu, the panel window
// and the desktop notifications. Everything below gets its parts from here by reference.
// With no tray host the panel is shown as an ordinary window until a host appears.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    struct Options {
        SettingsStore* settings = nullptr;            // null: the user's settings file
        std::filesystem::path autostartFile = {};     // empty: AutostartEntry::defaultFile()
        std::optional<ProviderTable> providers = {};  // none: the real adapters
        std::shared_ptr<RefreshClock> clock = {};     // null: the system clock
        SignInFinder findSignIns = {};                // empty: the sign-ins found on this computer
    };

    explicit AppDelegate(Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence: tray icon (or the no-tray window), the model's start, the timer.
    void start();

    // Brings the tray's icon and tooltip up to date: on every change of a status, so the
    // tray never lags behind the panel, and on a timer for the countdown in the tooltip.
    void updateLabel();
    void togglePanel();
    // Shows the panel where the user last opened it from the tray (a second launch, a
    // notification), or as the ordinary window without a tray.
    void showPanel();
    // Opens the panel at the tray icon just clicked (or its menu's "Open" item): the pointer
    // is at the tray.
    void showPanelAtTray();
    void closePanel();

    AppModel& model() const { return *appModel_; }
    PanelWindow& panel() const { return *popover_; }
    QMenu& menu() const { return *menu_; }
    QSystemTrayIcon* trayIcon() const { return statusItem_; }
    // What the tray shows (or would show, while there is no tray).
    const TrayIconFace& trayFace() const { return shownFace_; }
    const QString& trayToolTip() const { return shownToolTip_; }
    UsageNotifier& notifier() const { return *notifier_; }
    DesktopNotifications& notifications() { return notifications_; }

private:
    // False when Qt finds no tray after all.
    bool setupTrayIcon();
    void handleActivation(QSystemTrayIcon::ActivationReason reason);
    void buildMenu();
    void setStartAtLogin(bool enabled);
    void handleNotificationAction(ProviderID provider, DesktopNotifications::Action action);
    bool hasTray() const { return statusItem_ != nullptr; }

    std::unique_ptr<SettingsStore> ownSettings_;
    // The user's cookies.txt, kept for the whole process and never destroyed: a refresh that
    // did not stop within the model's grace at quit is left running on its worker, and may
    // still be reading the sessions when this object's members are gone.
    CookieStore& cookies_;
    SignInWindows authWindows_;
    // Declared before the panel, so the panel (which reads it) is destroyed first.
    std::unique_ptr<AppModel> appModel_;
    std::unique_ptr<PanelWindow> popover_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* statusItem_ = nullptr;
    QAction* startAtLogin_ = nullptr;
    QAction* notificationsEnabled_ = nullptr;
    StatusNotifierWatch* watch_ = nullptr;
    QTimer labelTimer_;
    AutostartEntry autostart_;
    TrayIconFace shownFace_;
    QString shownToolTip_;
    DesktopNotifications notifications_;
    std::unique_ptr<UsageNotifier> notifier_;
    MemoryTrim memoryTrim_;
    std::unique_ptr<NetworkWatch> networkWatch_;
};

}  // namespace tallyglass
