// The real program on a real X server (Xvfb): without any tray it shows its panel as an
// ordinary window; with a StatusNotifier watcher on the bus — there from the start, or
// appearing late as at a login where the program wins the race against the panel — it
// registers its tray icon, whose tooltip and activation work over D-Bus.

#include "ProgramRun.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tallyglass {
namespace {

using test::ProgramRun;

// A private X server for one test.
class Xvfb {
public:
    Xvfb() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty()) return;
        for (int number = 60 + ::getpid() % 100; number < 260; ++number) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
            process_.start(program, {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                                     QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (process_.waitForStarted(10000) && test::waitForFile(QStringLiteral("/tmp/.X11-unix/X%1").arg(number), 10000) &&
                process_.state() == QProcess::Running) {
                display_ = QStringLiteral(":%1").arg(number);
                return;
            }
            // Terminated, not killed, so that it removes its lock and socket.
            process_.terminate();
            process_.waitForFinished(5000);
            if (process_.state() != QProcess::NotRunning) return;
        }
    }
    ~Xvfb() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    const QString& display() const { return display_; }

    // A screenshot of the whole screen.
    QImage grab(const QString& file) const {
        QProcess grab;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        grab.setProcessEnvironment(env);
        grab.start(QStringLiteral(TALLYGLASS_SHELL_FIXTURE), {QStringLiteral("grab"), file});
        grab.waitForFinished(15000);
        return QImage(file);
    }

private:
    QProcess process_;
    QString display_;
};

// The stand-in StatusNotifier watcher and host.
class FakeWatcher {
public:
    bool start() {
        process_.start(QStringLiteral(TALLYGLASS_SHELL_FIXTURE), {QStringLiteral("watcher")});
        return process_.waitForStarted(10000) && readLine().startsWith("ready");
    }
    ~FakeWatcher() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // The next line it prints; empty after the timeout.
    QByteArray readLine(int timeoutMs = 15000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!process_.canReadLine() && !deadline.hasExpired() && process_.state() == QProcess::Running) {
            process_.waitForReadyRead(100);
        }
        return process_.canReadLine() ? process_.readLine().trimmed() : QByteArray();
    }

private:
    QProcess process_;
};

class TrayHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            GTEST_SKIP() << "needs a private session bus: run inside scripts/test-session";
        }
        if (xvfb.display().isEmpty()) GTEST_SKIP() << "Xvfb is not installed (scripts/bootstrap installs it)";
    }

    // "item <bus name> <argument>" → the item's bus name.
    static QString itemService(const QByteArray& line) {
        const QList<QByteArray> parts = line.split(' ');
        return parts.size() >= 3 && parts[0] == "item" ? QString::fromUtf8(parts[1]) : QString();
    }

    // The tooltip title of the tray icon at `service`.
    static QString tooltipTitle(const QString& service) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        // (s a(iiay) s s): icon name, icon pixmaps, title, text.
        const QDBusArgument argument =
            reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
        QString iconName, title, text;
        argument.beginStructure();
        argument >> iconName;
        argument.beginArray();
        while (!argument.atEnd()) {
            int width = 0, height = 0;
            QByteArray bytes;
            argument.beginStructure();
            argument >> width >> height >> bytes;
            argument.endStructure();
        }
        argument.endArray();
        argument >> title >> text;
        argument.endStructure();
        return title.isEmpty() ? text : title;
    }

    static void keepScreenshot(const Xvfb& xvfb, const QString& name) {
        const QString dir = qEnvironmentVariable("TALLYGLASS_RENDER_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        xvfb.grab(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    Xvfb xvfb;
    QTemporaryDir runtime;
};

TEST_F(TrayHost, WithoutATrayThePanelIsAnOrdinaryWindowAndStderrSaysSoOnce) {
    ProgramRun run(runtime.path(), xvfb.display());
    run.start();
    ASSERT_TRUE(run.waitForError(QStringLiteral("show panel"))) << run.errors().toStdString();
    EXPECT_EQ(run.errors().count(QStringLiteral("no system tray found")), 1);

    // Something other than the black root window is on the screen now.
    QTemporaryDir shots;
    QImage screen;
    int drawn = 0;
    for (int attempt = 0; attempt < 50 && drawn < 1000; ++attempt) {
        QThread::msleep(100);
        screen = xvfb.grab(shots.filePath(QStringLiteral("screen.png")));
        drawn = 0;
        for (int y = 0; y < screen.height(); y += 4) {
            for (int x = 0; x < screen.width(); x += 4) drawn += qGray(screen.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    EXPECT_GE(drawn, 1000);
    keepScreenshot(xvfb, QStringLiteral("no-tray-window"));
    EXPECT_FALSE(run.errors().contains(QStringLiteral("QXcb"))) << run.errors().toStdString();
}

TEST_F(TrayHost, WithAWatcherTheIconRegistersAndActivatingItShowsThePanel) {
    FakeWatcher watcher;
    ASSERT_TRUE(watcher.start());
    ProgramRun run(runtime.path(), xvfb.display());
    run.start();
    const QString service = itemService(watcher.readLine());
    ASSERT_FALSE(service.isEmpty()) << run.errors().toStdString();
    EXPECT_FALSE(run.errors().contains(QStringLiteral("no system tray found")));
    // Before the first refresh completes: the dash.
    EXPECT_EQ(tooltipTitle(service), QStringLiteral("\u2014"));

    QDBusInterface item(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"));
    item.call(QStringLiteral("Activate"), 640, 10);
    EXPECT_TRUE(run.waitForError(QStringLiteral("show panel"))) << run.errors().toStdString();
    QThread::msleep(300);
    keepScreenshot(xvfb, QStringLiteral("tray-panel"));
}

TEST_F(TrayHost, AWatcherThatAppearsLateStillGetsTheIcon) {
    ProgramRun run(runtime.path(), xvfb.display());
    run.start();
    ASSERT_TRUE(run.waitForError(QStringLiteral("no system tray found"))) << run.errors().toStdString();

    FakeWatcher watcher;
    ASSERT_TRUE(watcher.start());
    const QString service = itemService(watcher.readLine());
    EXPECT_FALSE(service.isEmpty()) << run.errors().toStdString();
    EXPECT_TRUE(run.waitForError(QStringLiteral("tray icon shown")));
}

}  // namespace
}  // namespace tallyglass
