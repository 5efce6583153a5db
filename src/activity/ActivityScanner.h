#pragma once

#include "activity/ActivityIndex.h"
#include "activity/ActivitySources.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

namespace tallyglass {

// Brings the index up to date with the logs on disk. A file unchanged since the last scan
// (same device, inode, size and time) is not opened; a grown one is read from the end of
// its last complete line, once its first bytes show it is still the same file; a file
// that shrank, was replaced or vanished has its calls taken out (and is read afresh when
// it is still there). A half-written last line waits for the next scan.
//
// Blocking and slow on a first scan of a large folder: run it off the UI thread.
class ActivityScanner {
public:
    struct Progress {
        std::int64_t bytesDone = 0;
        std::int64_t bytesTotal = 0;  // of the files this scan reads
    };
    using ProgressSink = std::function<void(const Progress&)>;

    struct Outcome {
        int filesSeen = 0;
        int filesRead = 0;
        int filesForgotten = 0;
        std::int64_t bytesRead = 0;
        std::uint64_t callsRead = 0;
        std::uint64_t longLines = 0;   // lines passed over for their length
        std::uint64_t unreadable = 0;  // files that could not be opened or read
        bool stopped = false;
        bool changed() const { return filesRead > 0 || filesForgotten > 0; }
    };

    explicit ActivityScanner(ActivityIndex& index) : index_(index) {}

    // Throws ActivityIndexError when the index itself fails.
    Outcome scan(const ActivitySources& sources, std::stop_token stop = {}, const ProgressSink& progress = {});

private:
    ActivityIndex& index_;
};

// Opens the default index (or `file`), setting aside a damaged one, and scans: what the
// command line and the app core call. A scan that finds the index damaged midway sets it
// aside and starts once more from nothing.
ActivityScanner::Outcome refreshActivityIndex(const std::filesystem::path& file, const ActivitySources& sources,
                                              std::stop_token stop = {},
                                              const ActivityScanner::ProgressSink& progress = {});

}  // namespace tallyglass
