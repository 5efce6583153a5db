// The shell suite runs on one QApplication on the offscreen platform (the tests that need
// a real X server start their own Xvfb and run the program there). Settings, data and the
// runtime folder are private to the test process. A Qt warning during a test fails it.

#include "support/QtWarningCheck.h"
#include "support/TestDataHome.h"
#include "ui/theme/Fonts.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    const std::filesystem::path& home = tallyglass::test::testDataHome();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        if (qEnvironmentVariableIsEmpty(name)) {
            const std::filesystem::path folder = home / name;
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            ::setenv(name, folder.c_str(), 1);
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    tallyglass::Fonts::ensureLoaded();
    // The offscreen platform's notice that it ignores a window-manager request (raise,
    // propagateSizeHints, ...): about the platform, not our code.
    tallyglass::test::installQtWarningCheck({QStringLiteral("This plugin does not support")});
    return RUN_ALL_TESTS();
}
