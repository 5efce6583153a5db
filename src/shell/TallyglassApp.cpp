#include "shell/TallyglassApp.h"

#include "shell/AppDelegate.h"
#include "shell/MemoryTrim.h"
#include "shell/QuitSignals.h"
#include "shell/ShellLog.h"
#include "shell/SingleInstance.h"
#include "shell/WaylandBuffers.h"
#include "ui/theme/Fonts.h"

#include <QApplication>
#include <QIcon>

#include <iostream>

namespace tallyglass {
namespace {

// Without any display Qt would abort with a message about its platform plugins; say
// instead what can be done here.
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int TallyglassApp::run(int argc, char** argv) {
    if (!hasDisplay()) {
        std::cerr << "tallyglass: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "The tray program needs a desktop session. Without one, use\n"
                     "  tallyglass --refresh                 to fetch your usage and print it,\n"
                     "  tallyglass --status                  to print the cached figures,\n"
                     "  tallyglass --render-preview DIR      to draw the panel into PNG files.\n";
        return 1;
    }

    // Before the first thread (Qt's, the workers') exists.
    MemoryTrim::limitArenas();
    WaylandBuffers::chooseBeforeStart();
    // The choice is settled once the panel knows whether it has a tray (AppDelegate::start).
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tallyglass"));
    QApplication::setDesktopFileName(QStringLiteral("tallyglass"));
    // Closing the no-tray window is handled by the delegate; nothing else ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tallyglass/tallyglass.svg")));

    // Caught before the socket exists: a signal that arrives while start-up is still under way
    // waits in the pipe and ends the program cleanly (socket removed) once the loop runs.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &app, [](int signalNumber) {
        qCDebug(shellLog) << "quitting on signal" << signalNumber;
        QCoreApplication::quit();
    });

    SingleInstance instance;
    switch (instance.claim()) {
        case SingleInstance::Outcome::notifiedPrimary:
            qCDebug(shellLog) << "asked the running instance to show its panel";
            return 0;
        case SingleInstance::Outcome::failed:
            std::cerr << "tallyglass: " << instance.error().toStdString() << '\n';
            return 1;
        case SingleInstance::Outcome::primary: break;
    }

    Fonts::ensureLoaded();
    int status = 0;
    {
        AppDelegate delegate({});
        QObject::connect(&instance, &SingleInstance::showRequested, &delegate, [&delegate] {
            qCDebug(shellLog) << "show request received";
            delegate.showPanel();
        });
        delegate.start();
        // Settled by now; this only covers a start that showed no window.
        WaylandBuffers::restoreEnvironment();
        status = QApplication::exec();
        // The delegate goes here, while the application still exists: the model stops its
        // workers and the windows close before Qt shuts down.
    }
    qCDebug(shellLog) << "quit";
    return status;
}

}  // namespace tallyglass
