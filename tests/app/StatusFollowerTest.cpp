// A following status bar must see the first save of a tray program that has never run:
// the settings folders are made in a burst while the follower watches a parent of them.

#include "app/StatusFollower.h"
#include "support/FileText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& file) {
    return std::filesystem::exists(file) ? test::fileText(file) : "none";
}

// Made as the tray program makes it: folders, a temporary file, a rename over the name.
void saveFresh(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    const fs::path temporary = file.parent_path() / ".settings.json.tmp";
    std::ofstream(temporary) << text;
    fs::rename(temporary, file);
}

TEST(StatusFollower, SeesTheFirstSaveWhateverFoldersItHadToMake) {
    // The folders appear while the follower moves its watch down to them; the moment at
    // which that loses an event is narrow, so the burst is repeated.
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir root;
        const fs::path file = fs::path(root.path().toStdString()) / "a" / "b" / "c" / "d" / "settings.json";
        std::ostringstream out;
        StatusFollower follower(file, [&] { return StatusFollower::Rendered{contentsOf(file), std::nullopt}; }, out);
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

}  // namespace
}  // namespace tallyglass
