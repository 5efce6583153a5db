#include "activity/ActivityScanner.h"

#include "activity/CallKey.h"
#include "activity/ClaudeTranscriptLine.h"
#include "activity/CodexRolloutReader.h"
#include "activity/JsonLine.h"
#include "activity/LineStream.h"
#include "auth/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tallyglass {

namespace {

namespace fs = std::filesystem;

// Enough of a file's start to tell it from another file that took its name (a log's
// first line holds its session's id and time).
constexpr std::int64_t headBytes = 1024;
constexpr std::int64_t progressStep = 8 << 20;

struct Found {
    fs::path path;
    ActivityTool tool;
    LocalFile::Stamp stamp;
    bool compressed;
};

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Every file under `root` that `wanted` accepts; a folder that is missing or cannot be
// read contributes nothing (and no error: a tool never installed has no folder).
template <class Wanted>
void walk(const fs::path& root, ActivityTool tool, Wanted wanted, std::vector<Found>& into) {
    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const auto& path = it->path();
        const std::string name = path.filename().string();
        bool compressed = false;
        if (!wanted(name, compressed)) continue;
        // Follows links (users keep dotfiles behind them); anything but a regular file is
        // passed over.
        if (auto stamp = LocalFile::stampOf(path, LocalFile::Links::follow)) {
            into.push_back(Found{path, tool, *stamp, compressed});
        }
    }
}

std::vector<Found> discover(const ActivitySources& sources) {
    std::vector<Found> found;
    if (sources.claudeProjects) {
        // Sessions and their sub-agents' files alike, however deep.
        walk(
            *sources.claudeProjects, ActivityTool::claude,
            [](const std::string& name, bool&) { return endsWith(name, ".jsonl"); }, found);
    }
    const std::size_t codexStart = found.size();
    for (const auto& folder : sources.codexFolders) {
        walk(
            folder, ActivityTool::codex,
            [](const std::string& name, bool& compressed) {
                if (name.rfind("rollout-", 0) != 0) return false;
                compressed = endsWith(name, ".jsonl.zst");
                return compressed || endsWith(name, ".jsonl");  // "*.tmp" and the rest are not logs
            },
            found);
    }
    // Both forms of one rollout (caught mid-compression): the plain file wins.
    std::unordered_set<std::string> plain;
    for (std::size_t i = codexStart; i < found.size(); ++i)
        if (!found[i].compressed) plain.insert(found[i].path.string());
    std::erase_if(found, [&](const Found& f) {
        if (!f.compressed) return false;
        const std::string p = f.path.string();
        return plain.count(p.substr(0, p.size() - 4)) > 0;
    });
    return found;
}

struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

// The hash of the first `length` bytes; none when the file is shorter or unreadable.
std::optional<std::uint64_t> headHash(int fd, std::int64_t length) {
    std::string bytes(static_cast<std::size_t>(length), '\0');
    std::int64_t got = 0;
    while (got < length) {
        const ssize_t n = pread(fd, bytes.data() + got, static_cast<std::size_t>(length - got), got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += n;
    }
    return hashBytes(bytes);
}

}  // namespace

ActivityScanner::Outcome ActivityScanner::scan(const ActivitySources& sources, std::stop_token stop,
                                               const ProgressSink& progress) {
    Outcome outcome;
    const std::vector<Found> found = discover(sources);
    outcome.filesSeen = static_cast<int>(found.size());

    std::unordered_map<std::string, ActivityIndex::File> known;
    for (auto& f : index_.files()) known.emplace(f.path, std::move(f));

    // What needs reading, and how much of it, before anything is read (for the progress).
    struct Work {
        const Found* found;
        ActivityIndex::File row;
        bool fresh;  // from the start, with a new reader state
    };
    std::vector<Work> work;
    std::int64_t total = 0;
    std::unordered_set<std::string> present;
    for (const auto& f : found) {
        const std::string key = f.path.string();
        present.insert(key);
        auto it = known.find(key);
        if (it == known.end()) {
            ActivityIndex::File row;
            row.path = key;
            row.tool = f.tool;
            work.push_back({&f, std::move(row), true});
            total += f.stamp.size;
            continue;
        }
        const auto& row = it->second;
        if (row.device == f.stamp.device && row.inode == f.stamp.inode && row.size == f.stamp.size &&
            row.modified == f.stamp.modifiedNanoseconds)
            continue;
        const bool replaced =
            row.device != f.stamp.device || row.inode != f.stamp.inode || f.stamp.size < row.offset || f.compressed;
        work.push_back({&f, row, replaced});
        total += replaced ? f.stamp.size : f.stamp.size - row.offset;
    }

    index_.begin();
    try {
        for (const auto& [path, row] : known) {
            if (present.count(path)) continue;
            index_.forgetFile(row.id, false);
            ++outcome.filesForgotten;
        }

        JsonLineParser parser;
        LineStream lines;
        std::int64_t done = 0, reported = 0;
        if (progress && total > 0) progress({0, total});
        for (auto& w : work) {
            if (stop.stop_requested()) {
                outcome.stopped = true;
                break;
            }
            OpenFile file;
            file.fd = ::open(w.found->path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            struct stat info {};
            if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
                ++outcome.unreadable;
                continue;
            }
            ActivityIndex::File& row = w.row;
            bool fresh = w.fresh;
            if (!fresh && row.headLength > 0 && headHash(file.fd, row.headLength) != row.headHash) fresh = true;
            if (fresh && row.id != 0) {
                index_.forgetFile(row.id, true);
                ++outcome.filesForgotten;
            }
            if (fresh) {
                row.offset = 0;
                row.state.clear();
            }
            row.device = static_cast<std::uint64_t>(info.st_dev);
            row.inode = static_cast<std::uint64_t>(info.st_ino);
            row.size = static_cast<std::int64_t>(info.st_size);
            row.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
            if (row.id == 0) row.id = index_.saveFile(row);

            CodexRolloutReader codex(CodexRolloutReader::decode(row.state));
            const std::int64_t fileID = row.id;
            const auto sink = [&](std::string_view line) {
                if (w.found->tool == ActivityTool::claude) {
                    if (auto call = readClaudeTranscriptLine(parser, line)) {
                        index_.addCall(fileID, *call);
                        ++outcome.callsRead;
                    }
                    return;
                }
                auto step = codex.read(parser, line);
                if (step.recordsBegan) index_.forgetOrigin(fileID, CallOrigin::codexTotals);
                if (step.call) {
                    index_.addCall(fileID, *step.call);
                    ++outcome.callsRead;
                }
            };
            const LineStream::Result read = w.found->compressed ? lines.readZstd(file.fd, sink, stop)
                                                                : lines.readPlain(file.fd, row.offset, sink, stop);
            outcome.bytesRead += read.bytesRead;
            outcome.longLines += read.longLines;
            if (!read.ok) ++outcome.unreadable;
            // A zstd file is read whole or not at all; a plain one up to its last complete line.
            row.offset = w.found->compressed ? (read.ok && !read.stopped ? row.size : 0) : read.endOffset;
            if (w.found->compressed && (!read.ok || read.stopped)) {
                // Nothing of it counts until it is read whole: the next scan tries again.
                index_.forgetFile(row.id, true);
                row.size = -1;
            }
            row.state = w.found->tool == ActivityTool::codex ? CodexRolloutReader::encode(codex.state()) : "";
            row.headLength = std::min(headBytes, row.size < 0 ? 0 : row.size);
            if (auto head = headHash(file.fd, row.headLength))
                row.headHash = *head;
            else
                row.headLength = 0;
            index_.saveFile(row);
            ++outcome.filesRead;
            done += read.bytesRead;
            if (progress && done - reported >= progressStep) {
                reported = done;
                progress({done, total});
            }
            if (read.stopped) {
                outcome.stopped = true;
                break;
            }
        }
        lines.shrink();
        index_.commit();
        if (progress && total > 0) progress({total, total});
    } catch (...) {
        index_.rollback();
        throw;
    }
    return outcome;
}

ActivityScanner::Outcome refreshActivityIndex(const std::filesystem::path& file, const ActivitySources& sources,
                                              std::stop_token stop, const ActivityScanner::ProgressSink& progress) {
    for (int attempt = 0;; ++attempt) {
        try {
            ActivityIndex index(file);
            return ActivityScanner(index).scan(sources, stop, progress);
        } catch (const ActivityIndexError& error) {
            // Damaged under our feet: aside with it, and once more from nothing.
            if (!error.damaged() || attempt > 0) throw;
            ActivityIndex::setAside(file);
        }
    }
}

}  // namespace tallyglass
