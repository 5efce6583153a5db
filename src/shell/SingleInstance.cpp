#include "shell/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace tallyglass {
namespace {

QString socketName() { return QStringLiteral("tallyglass-%1.socket").arg(::getuid()); }

// What lies at `path`: nothing, our own socket, or something we must not touch.
enum class Entry { missing, ownSocket, foreign };

Entry inspect(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? Entry::missing : Entry::foreign;
    return S_ISSOCK(info.st_mode) && info.st_uid == ::getuid() ? Entry::ownSocket : Entry::foreign;
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    // QLocalServer removes the socket file when it closes.
    if (server_ != nullptr) server_->close();
}

QString SingleInstance::defaultSocketPath(QString* error) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(QLatin1Char('/'))) return QDir(runtime).filePath(socketName());

    // The temporary folder is shared: make a folder of our own and check that it is ours,
    // not one planted under that name by another user.
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("tallyglass-%1").arg(::getuid()));
    const QByteArray encoded = QFile::encodeName(folder);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    struct stat info {};
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0) {
        if (error)
            *error =
                QStringLiteral("%1 is not a private folder of yours; remove it or set XDG_RUNTIME_DIR").arg(folder);
        return {};
    }
    return QDir(folder).filePath(socketName());
}

SingleInstance::Outcome SingleInstance::claim() {
    if (socketPath_.isEmpty()) socketPath_ = defaultSocketPath(&error_);
    if (socketPath_.isEmpty()) return Outcome::failed;

    // Two tries: two programs starting at the same moment may both find no socket; the
    // one whose listen fails then finds the other's.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (inspect(socketPath_)) {
            case Entry::foreign:
                error_ = QStringLiteral("%1 is not a socket of yours; refusing to use it").arg(socketPath_);
                return Outcome::failed;
            case Entry::ownSocket:
                if (askRunningInstance()) return Outcome::notifiedPrimary;
                // Nobody listens: left behind by an instance that did not end cleanly.
                QFile::remove(socketPath_);
                break;
            case Entry::missing: break;
        }
        auto* server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(socketPath_)) {
            server_ = server;
            connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
            return Outcome::primary;
        }
        error_ = QStringLiteral("cannot listen on %1: %2").arg(socketPath_, server->errorString());
        delete server;
    }
    return Outcome::failed;
}

bool SingleInstance::isRunning(QString socketPath) {
    if (socketPath.isEmpty()) socketPath = defaultSocketPath();
    if (socketPath.isEmpty() || inspect(socketPath) != Entry::ownSocket) return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    const bool connected = socket.waitForConnected(2000);
    socket.abort();
    return connected;
}

bool SingleInstance::askRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(2000)) return false;
    socket.write(showRequest);
    const bool sent = socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
    return sent;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Only the one short request exists; anything longer is not from us.
            while (socket->canReadLine()) {
                if (socket->readLine(64) == showRequest) emit showRequested();
            }
            if (socket->bytesAvailable() > 64) socket->abort();
        });
    }
}

}  // namespace tallyglass
