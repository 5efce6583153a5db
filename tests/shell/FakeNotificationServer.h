#pragma once

// A stand-in notification server (org.freedesktop.Notifications) on the test's session
// bus, served from the test process itself through a connection of its own, so that the
// program's calls travel through the bus daemon exactly as they would to a desktop's
// server. It records every Notify call, answers with fresh ids, and can send the
// ActionInvoked signal a click would.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace tallyglass::test {

class FakeNotificationServer : public QDBusVirtualObject {
public:
    struct Call {
        QString appName;
        uint replacesID = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0;  // the id the server answered with
    };

    FakeNotificationServer() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name())) {}
    ~FakeNotificationServer() override {
        bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(name());
    }

    bool start() {
        return bus_.isConnected() &&
               bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this) &&
               bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    const std::vector<Call>& calls() const { return calls_; }

    void invokeAction(uint id, const QString& key) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << key;
        bus_.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("org.freedesktop.Notifications")) return false;
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QStringList{QStringLiteral("actions"), QStringLiteral("body")}));
            return true;
        }
        if (message.member() != QLatin1String("Notify") || message.signature() != QLatin1String("susssasa{sv}i")) {
            return false;
        }
        const QList<QVariant> args = message.arguments();
        Call call;
        call.appName = args[0].toString();
        call.replacesID = args[1].toUInt();
        call.icon = args[2].toString();
        call.summary = args[3].toString();
        call.body = args[4].toString();
        call.actions = qdbus_cast<QStringList>(args[5]);
        call.hints = qdbus_cast<QVariantMap>(args[6]);
        call.timeout = args[7].toInt();
        call.id = call.replacesID != 0 ? call.replacesID : ++lastID_;
        calls_.push_back(call);
        connection.send(message.createReply(call.id));
        return true;
    }

private:
    QString name() const { return QStringLiteral("fake-notifications-%1").arg(quintptr(this)); }

    QDBusConnection bus_;
    std::vector<Call> calls_;
    uint lastID_ = 0;
};

}  // namespace tallyglass::test
