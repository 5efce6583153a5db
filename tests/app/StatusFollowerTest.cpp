// A following status bar must see the first save of a tray program that has never run:
// the settings folders are made in a burst while the follower watches a parent of them.

#include "app/cli/StatusFollower.h"
#include "support/FileText.h"
#include "support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& file) { return std::filesystem::exists(file) ? test::fileText(file) : "none"; }

// Made as the tray program makes it: folders, a temporary file, a rename over the name.
void saveFresh(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    const fs::path temporary = file.parent_path() / ".settings.json.tmp";
    test::writeFile(temporary, text);
    fs::rename(temporary, file);
}

TEST(StatusFollower, SeesTheFirstSaveWhateverFoldersItHadToMake) {
    // The folders appear while the follower moves its watch down to them; the moment at
    // which that loses an event is narrow, so the burst is repeated.
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const test::TemporaryFolder root("status-follower");
        const fs::path file = root / "a" / "b" / "c" / "d" / "settings.json";
        std::ostringstream out;
        StatusFollower follower(
            file,
            [&] {
                return StatusFollower::Rendered{contentsOf(file), std::nullopt};
            },
            out);
        follower.start();
        ASSERT_EQ(out.str(), "none\n");

        std::thread writer([&] { saveFresh(file, "saved"); });
        QDeadlineTimer deadline(5000);
        while (out.str() != "none\nsaved\n" && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        writer.join();
        ASSERT_EQ(out.str(), "none\nsaved\n");
    }
}

// A line that the clock alone moves on ("resets in 3m", then "2m") is drawn again when
// its render says it changes, with no write to the settings to prompt it.
TEST(StatusFollower, RedrawsACountdownAsItsTimeComes) {
    const test::TemporaryFolder root("status-follower");
    const fs::path file = root / "settings.json";
    saveFresh(file, "{}");
    int minutesLeft = 3;
    int renders = 0;
    std::ostringstream out;
    StatusFollower follower(
        file,
        [&] {
            ++renders;
            StatusFollower::Rendered rendered{"resets in " + std::to_string(minutesLeft) + "m", std::nullopt};
            // The next minute is "due" at once: the test waits for the redraw, not for the clock.
            if (minutesLeft > 0) rendered.changesIn = 0.0;
            --minutesLeft;
            return rendered;
        },
        out);
    follower.start();
    const std::string expected = "resets in 3m\nresets in 2m\nresets in 1m\nresets in 0m\n";
    QDeadlineTimer deadline(5000);
    while (out.str() != expected && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(renders, 4);
}

}  // namespace
}  // namespace tallyglass
