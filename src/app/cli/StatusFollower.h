#pragma once

#include "app/base/FileWatch.h"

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
// Changes are seen by a FileWatch on the settings file (the tray program replaces it by
// renaming a new one over it, and may make its folders first). Text that changes with the
// clock alone (the reset countdown, the figures turning stale) is redrawn by a timer set
// for the moment it changes.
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

    StatusFollower(std::filesystem::path settingsFile, Render render, std::ostream& out, QObject* parent = nullptr);

    // Prints the first line and starts watching.
    void start();

signals:
    // The output stream failed (the reader went away); nothing more can be shown.
    void outputFailed();

private:
    void update();

    Render render_;
    std::ostream& out_;
    // Takes the burst of events one atomic write makes as one re-read.
    FileWatch watch_;
    QTimer clock_;
    std::optional<std::string> printed_;
};

}  // namespace tallyglass
