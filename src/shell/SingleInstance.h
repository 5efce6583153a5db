#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace tallyglass {

// One tray program per user. The first instance listens on a local socket in the user's
// runtime folder; a later start connects to it, asks it to show its panel and ends.
// The socket and its folder must belong to the user: another user's socket is never
// connected to or removed (it could impersonate the program or collect its requests).
// A socket left behind by a crashed instance is recognised (nobody answers) and replaced.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        primary,          // this process is the instance; showRequested() will arrive
        notifiedPrimary,  // another instance runs and was asked to show its panel
        failed,           // neither; error() says why
    };

    // `socketPath` empty: defaultSocketPath().
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/tallyglass-<uid>.socket; without XDG_RUNTIME_DIR, the same name in
    // a private folder of the temporary folder. Empty (with error()) when that folder
    // cannot be made or belongs to someone else.
    static QString defaultSocketPath(QString* error = nullptr);

    Outcome claim();
    // Whether an instance listens on `socketPath` (empty: the default one). It is only
    // connected to: nothing is asked of it.
    static bool isRunning(QString socketPath = {});
    const QString& socketPath() const { return socketPath_; }
    const QString& error() const { return error_; }

    // The line a later start sends.
    static constexpr const char* showRequest = "show\n";

signals:
    void showRequested();

private:
    bool askRunningInstance();
    void acceptConnections();

    QString socketPath_;
    QString error_;
    QLocalServer* server_ = nullptr;
};

}  // namespace tallyglass
