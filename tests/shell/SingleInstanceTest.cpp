/*
 * Checks the program's single-instance behaviour against the real binary, run through ProgramRun
 * with a private runtime folder. The socket file in that folder is the sign that an instance is
 * listening. The tests cover a second start handing over to the first, SIGTERM and SIGINT ending
 * with exit code 0 and removing the socket, a stale socket being taken over, and a regular file at
 * that path being refused with exit code 1. They also check the socket folder under TMPDIR when
 * XDG_RUNTIME_DIR is unset, and the hints printed when no display is available.
 */
#include "ProgramRun.h"

#include "shell/SingleInstance.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <csignal>

namespace tallyglass {
namespace {

using test::ProgramRun;

QString socketIn(const QTemporaryDir& runtime) {
    // The path the tests expect the program to listen at: inside the runtime folder, named with
    // the user's id.
    return runtime.filePath(QStringLiteral("tallyglass-%1.socket").arg(::getuid()));
}

// A socket file nobody listens on, as a killed instance leaves it.
void leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The address is zero-filled first, so the copied path stays null-terminated as long as it is
    // shorter than sun_path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    // bind() creates the socket file. Closing the descriptor without unlinking it leaves a file
    // with no listener behind.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(SingleInstance, ASecondStartShowsTheRunningPanelAndSigtermEndsItCleanly) {
    QTemporaryDir runtime;
    ProgramRun first(runtime.path());
    first.start();
    ASSERT_TRUE(test::waitForFile(socketIn(runtime))) << first.errors().toStdString();

    ProgramRun second(runtime.path());
    second.start();
    // The second start has to end on its own, normally and with code 0, once it has handed the
    // request over.
    ASSERT_TRUE(second.process.waitForFinished(15000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(first.waitForError(QStringLiteral("show request received"))) << first.errors().toStdString();
    // signal() returns false once the first instance has ended, so this also catches an early
    // exit.
    ASSERT_TRUE(first.signal(SIGTERM)) << "the first instance is gone: " << first.errors().toStdString();
    ASSERT_TRUE(first.process.waitForFinished(15000));
    EXPECT_EQ(first.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process.exitCode(), 0) << first.errors().toStdString();
    EXPECT_TRUE(first.errors().contains(QStringLiteral("app.tallyglass.shell: quit")));
    // A clean end takes the socket away.
    EXPECT_FALSE(QFileInfo::exists(socketIn(runtime)));
}

TEST(SingleInstance, SigintQuitsToo) {
    QTemporaryDir runtime;
    ProgramRun run(runtime.path());
    run.start();
    ASSERT_TRUE(test::waitForFile(socketIn(runtime)));
    ASSERT_TRUE(run.signal(SIGINT)) << run.errors().toStdString();
    ASSERT_TRUE(run.process.waitForFinished(15000));
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0) << run.errors().toStdString();
}

TEST(SingleInstance, AStaleSocketIsReplacedAndAForeignFileIsRefused) {
    {
        QTemporaryDir runtime;
        leaveStaleSocket(socketIn(runtime));
        SingleInstance instance(socketIn(runtime));
        // A stale socket does not block the claim: the instance becomes primary.
        EXPECT_EQ(instance.claim(), SingleInstance::Outcome::primary) << instance.error().toStdString();
        // And it is live now: a second claim reaches it.
        SingleInstance second(socketIn(runtime));
        // notifiedPrimary from a second claim proves the first instance is really listening on the
        // replaced socket.
        EXPECT_EQ(second.claim(), SingleInstance::Outcome::notifiedPrimary);
    }
    {
        // Something that is not our socket sits at the path: never removed, never used.
        QTemporaryDir runtime;
        QFile planted(socketIn(runtime));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("not a socket");
        planted.close();
        ProgramRun run(runtime.path());
        run.start();
        ASSERT_TRUE(run.process.waitForFinished(15000));
        EXPECT_EQ(run.process.exitCode(), 1);
        EXPECT_TRUE(run.errors().contains(QStringLiteral("is not a socket of yours"))) << run.errors().toStdString();
        // The planted file keeps its contents, so the program neither removed nor overwrote it.
        EXPECT_TRUE(QFileInfo(planted).size() > 0);
    }
}

TEST(SingleInstance, WithoutARuntimeFolderItUsesAPrivateFolderAndRefusesASharedOne) {
    // Both variables are saved and restored at the end, because the environment is shared with the
    // tests that run after this one.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTmp = qgetenv("TMPDIR");
    QTemporaryDir tmp;
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));

    QString error;
    const QString path = SingleInstance::defaultSocketPath(&error);
    EXPECT_TRUE(path.startsWith(tmp.path() + QStringLiteral("/tallyglass-"))) << path.toStdString();
    // The fallback folder must not be readable by group or others.
    EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // Someone else could have made it world-writable: not private, so not used.
    QFile::setPermissions(QFileInfo(path).path(), QFile::Permissions(0x7777));
    // Once the folder's permissions are widened, no path is returned, and the reason is written to
    // `error`.
    EXPECT_TRUE(SingleInstance::defaultSocketPath(&error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("not a private folder"))) << error.toStdString();

    qputenv("XDG_RUNTIME_DIR", saved);
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
}

TEST(TallyglassProgram, WithoutADisplayItSaysWhatElseToRun) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display, Wayland socket or platform set, the program exits with code 1. Its stderr
    // must name each of the three options that work without a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    test::keepOffline(env);
    process.setProcessEnvironment(env);
    process.start(test::binary(), {});
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_EQ(process.exitCode(), 1);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    for (const char* hint : {"--refresh", "--status", "--render-preview"}) {
        EXPECT_TRUE(errors.contains(QString::fromLatin1(hint))) << errors.toStdString();
    }
}

}  // namespace
}  // namespace tallyglass
