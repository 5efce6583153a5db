#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusServiceWatcher;

namespace tallyglass {

// Watches the session bus for org.kde.StatusNotifierWatcher, the service through which
// tray hosts (KDE, the GNOME AppIndicator extension, xfce4-panel, waybar …) collect tray
// icons. At login the program may start before the panel that provides it.
class StatusNotifierWatch : public QObject {
    Q_OBJECT

public:
    static constexpr const char* service = "org.kde.StatusNotifierWatcher";

    explicit StatusNotifierWatch(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Asks the bus daemon itself, which is always there while the bus is.
    bool isRegistered() const;

signals:
    // The service (re)appeared.
    void registered();

private:
    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
};

}  // namespace tallyglass
