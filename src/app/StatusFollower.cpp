#include "app/StatusFollower.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace tallyglass {
namespace {

QString qtPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

StatusFollower::StatusFollower(std::filesystem::path settingsFile, Render render, std::ostream& out,
                               QObject* parent)
    : QObject(parent), file_(std::move(settingsFile)), render_(std::move(render)), out_(out) {
    settle_.setSingleShot(true);
    settle_.setInterval(0);
    clock_.setSingleShot(true);
    clock_.setTimerType(Qt::PreciseTimer);
    connect(&settle_, &QTimer::timeout, this, &StatusFollower::update);
    connect(&clock_, &QTimer::timeout, this, &StatusFollower::update);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
}

void StatusFollower::start() {
    watch();
    update();
}

void StatusFollower::update() {
    // Watches first: a write landing while the file is read is then seen afterwards.
    watch();
    const Rendered rendered = render_();
    if (rendered.line != printed_) {
        out_ << rendered.line << '\n' << std::flush;
        printed_ = rendered.line;
        if (!out_) emit outputFailed();
    }
    clock_.stop();
    if (rendered.changesIn) {
        // A little past the moment, so the redraw lands on the new text; at most a day
        // ahead, which QTimer's int milliseconds hold.
        const double seconds = std::clamp(*rendered.changesIn + 0.05, 0.0, 86'400.0);
        clock_.start(static_cast<int>(std::ceil(seconds * 1000)));
    }
}

QStringList StatusFollower::wantedPaths() const {
    std::error_code error;
    QStringList wanted;
    if (std::filesystem::is_regular_file(file_, error)) wanted << qtPath(file_);
    // The folder, or while it does not exist yet the nearest parent that does.
    std::filesystem::path folder = file_.parent_path();
    while (!folder.empty() && !std::filesystem::is_directory(folder, error) && folder != folder.parent_path()) {
        folder = folder.parent_path();
    }
    if (!folder.empty()) wanted << qtPath(folder);
    return wanted;
}

void StatusFollower::watch() {
    // The file's watch follows its inode, and a rename-replace leaves that on the old
    // one: it is always renewed. Folders stay watched while wanted.
    if (watcher_.files().contains(qtPath(file_))) watcher_.removePath(qtPath(file_));

    // A folder made after the nearest parent was found but before its watch was added
    // sends its event to nobody, and a save inside it would go unseen: look again once
    // the watches are in place, until what is wanted holds still. Anything made after
    // that last look lands in a watched folder.
    QStringList wanted = wantedPaths();
    for (;;) {
        const QStringList watched = watcher_.files() + watcher_.directories();
        for (const QString& path : watched) {
            if (!wanted.contains(path)) watcher_.removePath(path);
        }
        for (const QString& path : wanted) {
            if (!watched.contains(path)) watcher_.addPath(path);
        }
        QStringList now = wantedPaths();
        if (now == wanted) break;
        wanted = std::move(now);
    }
}

}  // namespace tallyglass
