#pragma once

#include <QFileSystemWatcher>
#include <QStringList>
#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace tallyglass {

// --status --follow: prints the status line now and again whenever it changes, for status
// bars that keep a command running and read its output line by line.
//
// Changes are seen by watching, never by polling: the settings folder (the tray program
// replaces the settings file by renaming a new one over it, which the folder sees and a
// watch on the old file alone would not) and the file itself (an edit in place). Until
// the folder exists its nearest existing parent is watched, so a first start of the tray
// program is seen too. Text that changes with the clock alone (the reset countdown, the
// figures turning stale) is redrawn by a timer set for the moment it changes.
class StatusFollower : public QObject {
    Q_OBJECT

public:
    struct Rendered {
        std::string line;
        // In how many seconds the line would read differently with the same figures
        // (the clock alone moves it on); none: never.
        std::optional<double> changesIn;
    };
    using Render = std::function<Rendered()>;

    StatusFollower(std::filesystem::path settingsFile, Render render, std::ostream& out,
                   QObject* parent = nullptr);

    // Prints the first line and starts watching.
    void start();

signals:
    // The output stream failed (the reader went away); nothing more can be shown.
    void outputFailed();

private:
    void update();
    void watch();
    QStringList wantedPaths() const;

    std::filesystem::path file_;
    Render render_;
    std::ostream& out_;
    QFileSystemWatcher watcher_;
    // Coalesces the burst of events one atomic write makes into one re-read.
    QTimer settle_;
    QTimer clock_;
    std::optional<std::string> printed_;
};

}  // namespace tallyglass
