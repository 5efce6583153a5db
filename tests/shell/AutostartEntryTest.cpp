#include "shell/AppDelegate.h"
#include "shell/AutostartEntry.h"
#include "support/FileText.h"
#include "support/TemporaryFolder.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

class AutostartFolder : public ::testing::Test {
protected:
    // Its folders get their write bit back before they go.
    const test::TemporaryFolder temporary{"tallyglass-autostart"};
    const fs::path& folder = temporary.path();
};

TEST_F(AutostartFolder, StartAtLoginWritesAnEntryThatStartsAfterThePanelAndRemovesIt) {
    const fs::path file = folder / "autostart" / "app.tallyglass.desktop";
    AutostartEntry entry(file, "/usr/bin/tallyglass");
    EXPECT_FALSE(entry.isEnabled());

    entry.setEnabled(true);
    ASSERT_TRUE(entry.isEnabled());
    const std::string text = test::fileText(file);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
    for (const char* line : {"Type=Application\n", "Exec=/usr/bin/tallyglass\n", "StartupNotify=false\n",
                             "X-GNOME-Autostart-Delay=", "X-KDE-autostart-after=panel\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(text.find("Hidden=true"), std::string::npos);

    entry.setEnabled(true);  // again: same file, no error
    EXPECT_EQ(test::fileText(file), text);
    entry.setEnabled(false);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_NO_THROW(entry.setEnabled(false));
}

TEST(AutostartEntry, ExecQuotesPathsTheWayTheDesktopEntryFormatWants) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/tallyglass", "/usr/bin/tallyglass"},
        {"/home/a b/tallyglass", "\"/home/a b/tallyglass\""},
        // In quotes, " ` $ \ take a backslash; the string escape then doubles each backslash.
        {"/opt/$x/tally\"glass", "\"/opt/\\\\$x/tally\\\\\"glass\""},
        {"/opt/100%/tallyglass", "/opt/100%%/tallyglass"},
    };
    for (const auto& [path, exec] : cases) EXPECT_EQ(AutostartEntry::execArgument(path), exec) << path;
    EXPECT_THROW(AutostartEntry::execArgument("/tmp/a\nExec=evil"), AutostartError);
}

TEST_F(AutostartFolder, AFailedWriteIsAnErrorAndLeavesTheFolderAsItWas) {
    // A plain file where the folder should be fails for root too.
    test::writeFile(folder / "blocked", "in the way");
    AutostartEntry blocked(folder / "blocked" / "tallyglass.desktop", "/usr/bin/tallyglass");
    EXPECT_THROW(blocked.setEnabled(true), AutostartError);
    EXPECT_FALSE(blocked.isEnabled());

    fs::create_directories(folder / "autostart");
    fs::permissions(folder / "autostart", fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    AutostartEntry entry(folder / "autostart" / "app.tallyglass.desktop", "/usr/bin/tallyglass");
    EXPECT_THROW(entry.setEnabled(true), AutostartError);
    EXPECT_FALSE(entry.isEnabled());
}

TEST_F(AutostartFolder, TheMenuItemTogglesTheEntryAndFollowsChangesMadeElsewhere) {
    SettingsStore settings(folder / "settings.json");
    const fs::path file = folder / "autostart" / "app.tallyglass.desktop";
    AppDelegate delegate({.settings = &settings, .autostartFile = file});

    QAction* startAtLogin = nullptr;
    QStringList titles;
    for (QAction* action : delegate.menu().actions()) {
        if (action->isSeparator()) continue;
        titles << action->text();
        if (action->text() == QStringLiteral("Start at login")) startAtLogin = action;
    }
    // "Open" first (and the default) for hosts that never pass a left click; Quit last.
    EXPECT_EQ(titles, (QStringList{"Open tallyglass", "Start at login", "Notifications", "Quit tallyglass"}));
    EXPECT_EQ(delegate.menu().defaultAction()->text(), QStringLiteral("Open tallyglass"));
    EXPECT_EQ(delegate.menu().actions().last()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    ASSERT_NE(startAtLogin, nullptr);
    ASSERT_TRUE(startAtLogin->isCheckable());
    EXPECT_FALSE(startAtLogin->isChecked());

    startAtLogin->trigger();
    EXPECT_TRUE(startAtLogin->isChecked());
    EXPECT_NE(test::fileText(file).find("X-KDE-autostart-after=panel"), std::string::npos);

    // Removed by hand: the item reads unchecked the next time the menu opens.
    fs::remove(file);
    emit delegate.menu().aboutToShow();
    EXPECT_FALSE(startAtLogin->isChecked());
    startAtLogin->trigger();
    startAtLogin->trigger();
    EXPECT_FALSE(fs::exists(file));
}

// Entries written before the desktop entry took the application's id keep "Start at login"
// on, edits included; an old entry beside a new one would only start a second copy.
TEST_F(AutostartFolder, AnOldNamedEntryIsMigratedWhenTheTrayProgramStarts) {
    const fs::path old = folder / "autostart" / AutostartEntry::oldFileName;
    const fs::path file = folder / "autostart" / "app.tallyglass.desktop";
    const std::string edited = AutostartEntry::contents("/opt/tallyglass") + "X-GNOME-Autostart-Delay=30\n";
    test::writeFile(old, edited);

    SettingsStore settings(folder / "settings.json");
    AppDelegate delegate({.settings = &settings, .autostartFile = file});
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(test::fileText(file), edited);
    QAction* startAtLogin = nullptr;
    for (QAction* action : delegate.menu().actions()) {
        if (action->text() == QStringLiteral("Start at login")) startAtLogin = action;
    }
    ASSERT_NE(startAtLogin, nullptr);
    EXPECT_TRUE(startAtLogin->isChecked());

    // Both present: the new one stays as it is.
    test::writeFile(old, "stale");
    AutostartEntry entry(file, "/usr/bin/tallyglass");
    EXPECT_TRUE(entry.migrateFrom(old));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(test::fileText(file), edited);
    EXPECT_FALSE(entry.migrateFrom(old));
}

}  // namespace
}  // namespace tallyglass
