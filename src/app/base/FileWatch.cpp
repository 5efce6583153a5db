#include "app/base/FileWatch.h"

#include <QString>

#include <sys/stat.h>

namespace tallyglass {
namespace {

QString qtPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// What `path` names now: none when nothing (or, with `folder`, no folder) is there.
std::optional<std::pair<unsigned long long, unsigned long long>> identityOf(const std::filesystem::path& path,
                                                                            bool folder) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return std::nullopt;
    return std::pair{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
}

}  // namespace

FileWatch::FileWatch(std::filesystem::path file, std::chrono::milliseconds settle, QObject* parent)
    : QObject(parent), file_(std::move(file)) {
    settle_.setSingleShot(true);
    settle_.setInterval(settle);
    connect(&settle_, &QTimer::timeout, this, &FileWatch::settled);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
    connect(&watcher_, &QFileSystemWatcher::fileChanged, &settle_, qOverload<>(&QTimer::start));
    watch();
}

void FileWatch::settled() {
    // Watches first: a write landing while the reader reads is then seen afterwards.
    watch();
    emit changed();
}

std::map<QString, FileWatch::Identity> FileWatch::wanted() const {
    std::map<QString, Identity> paths;
    if (const auto file = identityOf(file_, false)) paths.emplace(qtPath(file_), *file);
    // The folder, or while it does not exist yet the nearest parent that does.
    for (std::filesystem::path folder = file_.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (const auto found = identityOf(folder, true)) {
            paths.emplace(qtPath(folder), *found);
            break;
        }
        if (folder == folder.parent_path()) break;
    }
    return paths;
}

void FileWatch::watch() {
    // A folder made after the nearest parent was found but before its watch was added
    // sends its event to nobody, and a write inside it would go unseen: look again once
    // the watches are in place, until what is wanted holds still. Anything made after
    // that last look lands in a watched place.
    std::map<QString, Identity> wanted = this->wanted();
    for (;;) {
        const QStringList listed = watcher_.files() + watcher_.directories();
        for (const QString& path : listed) {
            const auto want = wanted.find(path);
            // Gone, no longer wanted, or now another file: the watch is on something else.
            if (want == wanted.end() || watched_[path] != want->second) {
                watcher_.removePath(path);
                watched_.erase(path);
            }
        }
        for (const auto& [path, identity] : wanted) {
            if (watcher_.files().contains(path) || watcher_.directories().contains(path)) continue;
            if (watcher_.addPath(path)) watched_[path] = identity;
        }
        // Watches Qt dropped on its own (the file or folder was deleted).
        std::erase_if(watched_, [&](const auto& entry) {
            return !watcher_.files().contains(entry.first) && !watcher_.directories().contains(entry.first);
        });
        std::map<QString, Identity> now = this->wanted();
        if (now == wanted) break;
        wanted = std::move(now);
    }
}

}  // namespace tallyglass
