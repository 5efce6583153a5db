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
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

using test::ProgramRun;

// A private X server for one test.
class Xvfb {
public:
    Xvfb() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        // Without Xvfb on the PATH, display_ stays empty and every TrayHost test skips.
        if (program.isEmpty()) return;
        // The search starts at 60 plus the process id modulo 100 (so somewhere from 60 to 159), so
        // that test processes running side by side tend to try different numbers. A display number
        // whose lock file exists is skipped.
        for (int number = 60 + ::getpid() % 100; number < 260; ++number) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
            process_.start(program,
                           {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            // The server counts as ready only once its socket in /tmp/.X11-unix has appeared and
            // the process is still running.
            if (process_.waitForStarted(10000) &&
                test::waitForFile(QStringLiteral("/tmp/.X11-unix/X%1").arg(number), 10000) &&
                process_.state() == QProcess::Running) {
                display_ = QStringLiteral(":%1").arg(number);
                return;
            }
            // Terminated, not killed, so that it removes its lock and socket.
            process_.terminate();
            process_.waitForFinished(5000);
            // If the failed server could not be stopped, the search ends with no display, and the
            // tests skip.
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
        // The fixture program's "grab" command takes the screenshot on this display. QImage(file)
        // is a null image when no file was written.
        grab.start(QStringLiteral(TALLYGLASS_SHELL_FIXTURE), {QStringLiteral("grab"), file});
        grab.waitForFinished(15000);
        return QImage(file);
    }

private:
    QProcess process_;
    QString display_;
};

// The names of the atoms in property `property` of the first viewable top-level window on
// `display` whose WM_CLASS mentions "tallyglass"; empty when there is none.
std::vector<std::string> windowAtoms(const QString& display, const char* property) {
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    // `closer` disconnects on every return path, including the early ones.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> closer(connection, &xcb_disconnect);
    if (xcb_connection_has_error(connection)) return {};
    // xcb replies are allocated with malloc, so each one is held with std::free as its deleter.
    const auto free = [](void* p) { std::free(p); };
    const auto intern = [&](const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr),
            free);
        // A failed intern request yields XCB_ATOM_NONE.
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t wanted = intern(property);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), free);
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // Only the root's direct children are walked, that is, the top-level windows.
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(free)> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        std::unique_ptr<xcb_get_property_reply_t, decltype(free)> wmClass(
            xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
                nullptr),
            free);
        if (!wmClass) continue;
        // WM_CLASS holds the instance and class names separated by null bytes. The search runs
        // over the whole buffer, so a match in either name counts.
        const std::string names(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                                size_t(xcb_get_property_value_length(wmClass.get())));
        if (names.find("tallyglass") == std::string::npos) continue;
        std::unique_ptr<xcb_get_property_reply_t, decltype(free)> value(
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 0, children[i], wanted, XCB_ATOM_ATOM, 0, 64), nullptr),
            free);
        std::vector<std::string> result;
        // The first matching window decides: if it lacks the property, the result is empty even if
        // a later window has it.
        if (!value) return result;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(value.get()));
        // The value length is in bytes, and each atom is 32 bits, so dividing by 4 gives the
        // number of atoms.
        for (int a = 0; a < xcb_get_property_value_length(value.get()) / 4; ++a) {
            std::unique_ptr<xcb_get_atom_name_reply_t, decltype(free)> name(
                xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atoms[a]), nullptr), free);
            if (name)
                result.emplace_back(xcb_get_atom_name_name(name.get()),
                                    size_t(xcb_get_atom_name_name_length(name.get())));
        }
        return result;
    }
    return {};
}

// The stand-in StatusNotifier watcher and host.
class FakeWatcher {
public:
    bool start() {
        process_.start(QStringLiteral(TALLYGLASS_SHELL_FIXTURE), {QStringLiteral("watcher")});
        // The fixture's first line must start with "ready"; readLine() returns empty if that line
        // does not come in time.
        return process_.waitForStarted(10000) && readLine().startsWith("ready");
    }
    ~FakeWatcher() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    // The next line it prints; empty after the timeout.
    QByteArray readLine(int timeoutMs = 15000) {
        QDeadlineTimer deadline(timeoutMs);
        // Waiting stops at a whole line, at the deadline, or when the fixture has stopped running.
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
        // Any line that is not an "item" line with at least three words yields an empty name.
        return parts.size() >= 3 && parts[0] == "item" ? QString::fromUtf8(parts[1]) : QString();
    }

    // The tooltip title of the tray icon at `service`.
    static QString tooltipTitle(const QString& service) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
        // An error reply, or no reply within 5 seconds, gives an empty title.
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        // (s a(iiay) s s): icon name, icon pixmaps, title, text.
        const QDBusArgument argument =
            reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
        QString iconName, title, text;
        argument.beginStructure();
        argument >> iconName;
        argument.beginArray();
        // The icon pixmaps are read and thrown away only to reach the title and text that follow
        // them in the structure.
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
        // When the title is empty, the text is returned instead.
        return title.isEmpty() ? text : title;
    }

    static void keepScreenshot(const Xvfb& xvfb, const QString& name) {
        const QString dir = qEnvironmentVariable("TALLYGLASS_RENDER_DIR");
        // Screenshots are kept only when TALLYGLASS_RENDER_DIR is set.
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        xvfb.grab(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    // The X server starts when the fixture is built, before SetUp checks whether a display was
    // found.
    Xvfb xvfb;
    QTemporaryDir runtime;
};

TEST_F(TrayHost, WithoutATrayThePanelIsAnOrdinaryWindowAndStderrSaysSoOnce) {
    ProgramRun run(runtime.path(), xvfb.display());
    run.start();
    ASSERT_TRUE(run.waitForError(QStringLiteral("show panel"))) << run.errors().toStdString();
    // The fallback message must appear exactly once.
    EXPECT_EQ(run.errors().count(QStringLiteral("no system tray found")), 1);

    // Something other than the black root window is on the screen now.
    QTemporaryDir shots;
    QImage screen;
    int drawn = 0;
    // Each attempt samples every fourth pixel in both directions; on the 1280 × 800 screen that is
    // 320 × 200 points. It waits up to 50 tries of 100 ms for at least 1000 non-black points.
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
    // Any message from Qt's xcb platform code fails the test.
    EXPECT_FALSE(run.errors().contains(QStringLiteral("QXcb"))) << run.errors().toStdString();
}

TEST_F(TrayHost, WithAWatcherTheIconRegistersAndActivatingItShowsThePanel) {
    // The watcher is started before the program, so it is on the bus from the start.
    FakeWatcher watcher;
    ASSERT_TRUE(watcher.start());
    ProgramRun run(runtime.path(), xvfb.display());
    run.start();
    // The watcher's next line after "ready" is expected to report the icon's registration and name
    // the item's bus service.
    const QString service = itemService(watcher.readLine());
    ASSERT_FALSE(service.isEmpty()) << run.errors().toStdString();
    EXPECT_FALSE(run.errors().contains(QStringLiteral("no system tray found")));
    // Before the first refresh completes: the dash (the services' lines may follow it).
    EXPECT_EQ(tooltipTitle(service).section(QLatin1Char('\n'), 0, 0), QStringLiteral("\u2014"));

    QDBusInterface item(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"));
    // Activate takes the click's screen coordinates; 640, 10 lies near the top centre of the
    // 1280-wide screen.
    item.call(QStringLiteral("Activate"), 640, 10);
    EXPECT_TRUE(run.waitForError(QStringLiteral("show panel"))) << run.errors().toStdString();
    // The log line comes before the X server has the window: wait until it is mapped
    // with its window type set.
    const auto has = [](const std::vector<std::string>& atoms, const char* name) {
        return std::find(atoms.begin(), atoms.end(), name) != atoms.end();
    };
    QDeadlineTimer deadline(15000);
    // Polls until a tallyglass window is mapped with the utility window type, or until 15 seconds
    // have passed.
    while (!has(windowAtoms(xvfb.display(), "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_UTILITY") &&
           !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    keepScreenshot(xvfb, QStringLiteral("tray-panel"));

    // A popup for the window manager: a utility window kept off taskbars, pagers and
    // window switching.
    const std::vector<std::string> state = windowAtoms(xvfb.display(), "_NET_WM_STATE");
    EXPECT_TRUE(has(state, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(has(state, "_NET_WM_STATE_SKIP_PAGER"));
    EXPECT_TRUE(has(state, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(has(windowAtoms(xvfb.display(), "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_UTILITY"));
}

TEST_F(TrayHost, AWatcherThatAppearsLateStillGetsTheIcon) {
    ProgramRun run(runtime.path(), xvfb.display());
    run.start();
    // Without a watcher the program first reports that no tray exists; only after that is the
    // watcher started.
    ASSERT_TRUE(run.waitForError(QStringLiteral("no system tray found"))) << run.errors().toStdString();

    FakeWatcher watcher;
    ASSERT_TRUE(watcher.start());
    const QString service = itemService(watcher.readLine());
    EXPECT_FALSE(service.isEmpty()) << run.errors().toStdString();
    // The program has to pick up the watcher that appeared later and show its icon without being
    // restarted.
    EXPECT_TRUE(run.waitForError(QStringLiteral("tray icon shown")));
}

}  // namespace
}  // namespace tallyglass
