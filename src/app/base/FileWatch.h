#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace tallyglass {

// Follows one file that other processes replace: by renaming a new file over it (every
// atomic write), by removing it and making it again, by editing it in place, and by
// making its folder first (a program that has never run). Says changed() once per burst
// of events, after the watches have moved on to what is there now, so whoever reads the
// file then sees the latest of it. Changes are seen by watching, never by polling.
//
// A watch on the file alone stays on the old file when a new one is renamed over it, and
// one on its folder alone misses an edit in place, so both are watched: the file (when
// it exists) and its folder, or while that does not exist its nearest existing parent.
// A watch whose path now names another file or folder (replaced meanwhile) is renewed.
class FileWatch : public QObject {
    Q_OBJECT

public:
    // `settle`: how long a burst may last; 0 takes everything one pass of the event loop
    // has seen as one.
    FileWatch(std::filesystem::path file, std::chrono::milliseconds settle, QObject* parent = nullptr);

    const std::filesystem::path& file() const { return file_; }

signals:
    void changed();

private:
    using Identity = std::pair<unsigned long long, unsigned long long>;  // device, inode

    void settled();
    void watch();
    std::map<QString, Identity> wanted() const;

    std::filesystem::path file_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    // What each watched path named when its watch was added.
    std::map<QString, Identity> watched_;
};

}  // namespace tallyglass
