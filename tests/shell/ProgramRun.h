#pragma once

// Runs the real tallyglass binary for the shell tests: its own runtime folder (so its
// single-instance socket, settings and data are private to the test), the shell's debug log switched on so
// the test can follow what it does, no way out to the real services, and the rest of the
// environment from the test session (private D-Bus, keyring and XDG folders).

#include "support/OfflineEnvironment.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>

namespace tallyglass::test {

inline QString binary() { return QStringLiteral(TALLYGLASS_BINARY); }

class ProgramRun {
public:
    // `display`: an X display to run on; empty: the offscreen platform.
    explicit ProgramRun(const QString& runtimeDir, const QString& display = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        // Its settings and cookies stay in the test's folder too.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtimeDir + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), runtimeDir + QStringLiteral("/data"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("app.tallyglass.shell.debug=true"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        keepOffline(env);
        if (display.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.remove(QStringLiteral("DISPLAY"));
        } else {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        process.setProcessEnvironment(env);
    }
    ~ProgramRun() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    void start(const QStringList& arguments = {}) { process.start(binary(), arguments); }

    // Everything the program wrote on stderr so far.
    QString errors() {
        errors_ += QString::fromUtf8(process.readAllStandardError());
        return errors_;
    }

    // Runs events until stderr contains `text`; the timeout is a safety net only.
    bool waitForError(const QString& text, int timeoutMs = 15000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!errors().contains(text)) {
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return errors().contains(text);
            process.waitForReadyRead(50);
        }
        return true;
    }

    // Sends a signal to the program only while it runs: once it has ended, QProcess reports
    // pid 0, and kill(0, …) would signal the whole process group, the test runner included.
    // (The state may still read "starting" here: nothing has run QProcess's events yet.)
    bool signal(int number) {
        const qint64 pid = process.processId();
        return process.state() != QProcess::NotRunning && pid > 0 && ::kill(static_cast<pid_t>(pid), number) == 0;
    }

    QProcess process;

private:
    QString errors_;
};

// Waits for a file to appear (the program's socket once it listens).
inline bool waitForFile(const QString& path, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

}  // namespace tallyglass::test
