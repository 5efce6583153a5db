#include "activity/ActivityScanner.h"

#include "activity/CallKey.h"
#include "activity/ClaudeTranscriptLine.h"
#include "activity/CodexRolloutReader.h"
#include "activity/JsonLine.h"
#include "activity/LineStream.h"
#include "auth/LocalFile.h"

#include <dirent.h>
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
//
// readdir's entry types say which names are folders, so only the wanted files are
// stat'ed: a rescan with nothing changed is mostly this walk.
template <class Wanted>
void walkFolder(int folder, const std::string& path, ActivityTool tool, Wanted& wanted, std::vector<Found>& into,
                int depth) {
    DIR* listing = fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (fstatat(dirfd(listing), name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_DIR) {
            // Links to folders are not followed (a loop, or a tree counted twice).
            if (depth >= 256) continue;
            const int sub = openat(dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) walkFolder(sub, path + "/" + name, tool, wanted, into, depth + 1);
            continue;
        }
        bool compressed = false;
        if (!wanted(std::string_view(name), compressed)) continue;
        // Follows links (users keep dotfiles behind them); anything but a regular file is
        // passed over.
        struct stat info {};
        if (fstatat(dirfd(listing), name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
        const LocalFile::Stamp stamp{
            .device = std::uint64_t(info.st_dev),
            .inode = std::uint64_t(info.st_ino),
            .size = std::int64_t(info.st_size),
            .modifiedNanoseconds = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
        into.push_back(Found{fs::path(path + "/" + name), tool, stamp, compressed});
    }
    closedir(listing);
}

template <class Wanted>
void walk(const fs::path& root, ActivityTool tool, Wanted wanted, std::vector<Found>& into) {
    const int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    // The same spelling of each path as the index has always stored (no doubled '/').
    std::string path = root.string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    walkFolder(folder, path == "/" ? std::string() : path, tool, wanted, into, 0);
}

std::vector<Found> discover(const ActivitySources& sources) {
    std::vector<Found> found;
    if (sources.claudeProjects) {
        // Sessions and their sub-agents' files alike, however deep.
        walk(
            *sources.claudeProjects, ActivityTool::claude,
            [](std::string_view name, bool&) { return endsWith(name, ".jsonl"); }, found);
    }
    const std::size_t codexStart = found.size();
    for (const auto& folder : sources.codexFolders) {
        walk(
            folder, ActivityTool::codex,
            [](std::string_view name, bool& compressed) {
                if (!name.starts_with("rollout-")) return false;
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

    std::vector<std::int64_t> vanished;
    for (const auto& [path, row] : known)
        if (!present.count(path)) vanished.push_back(row.id);
    // Nothing new and nothing gone: the index stays as it is, without taking its lock.
    if (work.empty() && vanished.empty()) return outcome;

    index_.begin();
    try {
        for (const auto id : vanished) {
            index_.forgetFile(id, false);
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
