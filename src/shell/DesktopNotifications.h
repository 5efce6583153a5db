#pragma once

// Qt first: moc runs in C++17 mode and needs Qt's headers to have pulled in <compare>.
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "app/notify/UsageNotification.h"
#include "model/ProviderID.h"

#include <map>
#include <string>

namespace tallyglass {

// Shows warnings through the desktop's notification server (org.freedesktop.Notifications
// on the session bus: GNOME, KDE, XFCE, dunst, mako …). Every call is asynchronous, so a
// server that is slow or missing never holds up the interface; without one the program
// logs that once (debug) and carries on. A newer warning about the same window replaces
// the one on screen.
class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";

    // The actions a notification offers.
    enum class Action {
        openPanel,  // "default": a click on the notification
        signIn,     // the button of a sign-out warning
    };

    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void show(const UsageNotification& notification);

    // Calls sent whose answer has not arrived yet.
    int pendingCalls() const { return pending_; }

signals:
    void actionInvoked(tallyglass::ProviderID provider, tallyglass::DesktopNotifications::Action action);

private slots:
    void handleActionInvoked(uint id, const QString& actionKey);
    void handleClosed(uint id, uint reason);

private:
    struct Shown {
        ProviderID provider;
        std::string key;
    };

    QDBusConnection bus_;
    // The server's id of the notification on screen for each key, for replaces_id.
    std::map<std::string, uint> idsByKey_;
    std::map<uint, Shown> shown_;
    int pending_ = 0;
    bool reportedMissing_ = false;
};

}  // namespace tallyglass
