// The widget suite runs on one QApplication on the offscreen platform, created before
// GoogleTest starts. Fontconfig is pointed at an empty configuration, so the only fonts
// are the ones compiled into the program: renders look the same on every machine, and a
// font that failed to embed shows up as a failure instead of hiding behind the system's
// copy. A Qt warning during a test fails that test: Qt reports misuse (painting outside
// paintEvent, bad layouts, broken connections) only that way.

#include "support/QtWarningCheck.h"
#include "support/TestDataHome.h"
#include "ui/theme/Fonts.h"

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// A fontconfig without font folders, its cache inside the private data folder.
void hideSystemFonts(const std::filesystem::path& home) {
    const std::filesystem::path dir = home / "fontconfig";
    std::filesystem::create_directories(dir / "cache");
    std::filesystem::create_directories(dir / "none");
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <cachedir>"
                                      << (dir / "cache").string() << "</cachedir>\n</fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    // The same for Qt's own font database, used where Qt was built without fontconfig.
    ::setenv("QT_QPA_FONTDIR", (dir / "none").c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    // Never the user's own files (settings, cookies, captures).
    const std::filesystem::path& home = tallyglass::test::testDataHome();
    hideSystemFonts(home);
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const std::filesystem::path runtime = home / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    tallyglass::Fonts::ensureLoaded();
    // The offscreen platform's notice that it ignores a window-manager request
    // (propagateSizeHints, raise, ...) on show(): about the platform, not our code.
    tallyglass::test::installQtWarningCheck({QStringLiteral("This plugin does not support")});
    return RUN_ALL_TESTS();
}
