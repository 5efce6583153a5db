// The web engine needs its application object before any test runs, created once on the
// main thread, without a display and (as root here) without its sandbox. A Qt warning
// during a test fails it.

#include "support/QtWarningCheck.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Read by AddressSanitizer at start, before ASAN_OPTIONS (which does not name this check).
// The web engine frees some of its own objects through a base type of another size; that
// is Chromium's business, and it would stop every test here under ASan.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    // Notices about the test machine, not our code: the offscreen platform ignores
    // window-manager requests, and there is no GPU for the web engine.
    tallyglass::test::installQtWarningCheck({
        QStringLiteral("This plugin does not support"),
        QStringLiteral("WebEngineContext used before QtWebEngineCore::initialize() or OpenGL context creation failed"),
        QStringLiteral("No suitable graphics backend found"),
    });
    return RUN_ALL_TESTS();
}
