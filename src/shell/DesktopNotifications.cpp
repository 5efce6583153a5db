#include "shell/DesktopNotifications.h"

#include "shell/ShellLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace tallyglass {
namespace {

constexpr const char* interface = "org.freedesktop.Notifications";
constexpr const char* defaultActionKey = "default";
constexpr const char* signInActionKey = "sign-in";

// The urgency hint: 1 normal, 2 critical.
QVariant urgency(bool critical) { return QVariant::fromValue<uchar>(critical ? 2 : 1); }

// Bodies may hold markup, and some servers apply it to the summary as well: a service's
// text ("<a href>", "<img src=file://…>") must reach the user as the characters it is.
QString markupEscaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

}  // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    // Matched on the service name, which the bus resolves to its current owner: only the
    // notification server itself can report a click.
    bus_.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                 QStringLiteral("ActionInvoked"), this, SLOT(handleActionInvoked(uint, QString)));
    bus_.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                 QStringLiteral("NotificationClosed"), this, SLOT(handleClosed(uint, uint)));
}

void DesktopNotifications::show(const UsageNotification& notification) {
    if (!bus_.isConnected()) {
        if (!std::exchange(reportedMissing_, true)) qCDebug(shellLog) << "no session bus: notifications are not shown";
        return;
    }
    QStringList actions{QString::fromLatin1(defaultActionKey), QStringLiteral("Open tallyglass")};
    if (notification.kind == UsageNotificationKind::signedOut) {
        actions << QString::fromLatin1(signInActionKey) << QStringLiteral("Sign in");
    }
    const QVariantMap hints{
        {QStringLiteral("urgency"), urgency(notification.isCritical)},
        {QStringLiteral("desktop-entry"), QStringLiteral("app.tallyglass")},
    };
    const auto replaced = idsByKey_.find(notification.key);
    const uint replacesID = replaced != idsByKey_.end() ? replaced->second : 0;

    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(interface), QStringLiteral("Notify"));
    call << QStringLiteral("tallyglass") << replacesID << QStringLiteral("tallyglass")
         << markupEscaped(notification.summary) << markupEscaped(notification.body) << actions << hints << -1;

    ++pending_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, provider = notification.provider, key = notification.key](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                --pending_;
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    if (!std::exchange(reportedMissing_, true)) {
                        qCDebug(shellLog) << "no notification server:" << reply.error().name();
                    }
                    return;
                }
                reportedMissing_ = false;
                const uint id = reply.value();
                if (const auto old = idsByKey_.find(key); old != idsByKey_.end() && old->second != id) {
                    shown_.erase(old->second);
                }
                idsByKey_[key] = id;
                shown_[id] = Shown{provider, key};
            });
}

void DesktopNotifications::handleActionInvoked(uint id, const QString& actionKey) {
    // Other programs' notifications come from the same server: only ours are answered.
    const auto found = shown_.find(id);
    if (found == shown_.end()) return;
    if (actionKey == QLatin1String(defaultActionKey)) {
        emit actionInvoked(found->second.provider, Action::openPanel);
    } else if (actionKey == QLatin1String(signInActionKey)) {
        emit actionInvoked(found->second.provider, Action::signIn);
    }
}

void DesktopNotifications::handleClosed(uint id, uint) {
    const auto found = shown_.find(id);
    if (found == shown_.end()) return;
    // Gone from the screen: the next warning about that window is a new notification.
    idsByKey_.erase(found->second.key);
    shown_.erase(found);
}

}  // namespace tallyglass
