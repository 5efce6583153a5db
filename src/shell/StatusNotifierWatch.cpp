/*
 * Tracks the tray service on a D-Bus connection. A service watcher forwards each registration as
 * registered(), and isRegistered() asks the bus daemon directly.
 */
#include "shell/StatusNotifierWatch.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

namespace tallyglass {

StatusNotifierWatch::StatusNotifierWatch(QDBusConnection bus, QObject* parent)
    : QObject(parent),
      bus_(bus),
      watcher_(new QDBusServiceWatcher(QString::fromLatin1(service), bus_, QDBusServiceWatcher::WatchForRegistration,
                                       this)) {
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierWatch::registered);
}

bool StatusNotifierWatch::isRegistered() const {
    // A disconnected bus has no interface to ask, so the answer is false.
    if (!bus_.isConnected() || bus_.interface() == nullptr) return false;
    return bus_.interface()->isServiceRegistered(QString::fromLatin1(service)).value();
}

}  // namespace tallyglass
