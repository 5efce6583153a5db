#pragma once

#include <chrono>
#include <filesystem>

namespace tallyglass {

// The cross-process lock of one of the program's own files (settings.json, cookies.txt,
// identities.json): an exclusive advisory lock (flock) on "<file>.lock" beside it, held
// for the object's life. The tray program, command-line runs and the sign-in helper each
// take it around a read-modify-write of that file, so none overwrites another's change.
// The lock file is separate because every write replaces the file itself.
//
// Every build of the program has locked exactly this way, each file by its own
// "<file>.lock" and with flock: a running older build and a newer command-line run
// exclude each other only while that holds. (fcntl record locks, for one, do not see
// flock locks at all.)
//
// When the lock cannot be taken (no folder, no permission) the holder goes on unlocked:
// the write that follows fails the same way and reports it. Another process may hold the
// lock for as long as it likes (a stopped --refresh, a backup tool), so it is waited for
// at most `deadline`; past it timedOut() is true and the holder must not write (the
// other process's change would be lost).
class PrivateFileLock {
public:
    static constexpr std::chrono::milliseconds defaultDeadline{3000};

    explicit PrivateFileLock(const std::filesystem::path& file, std::chrono::milliseconds deadline = defaultDeadline);
    ~PrivateFileLock();
    PrivateFileLock(const PrivateFileLock&) = delete;
    PrivateFileLock& operator=(const PrivateFileLock&) = delete;

    // "<file>.lock".
    static std::filesystem::path lockFileOf(const std::filesystem::path& file);

    bool held() const { return fd_ >= 0; }
    bool timedOut() const { return timedOut_; }

private:
    int fd_ = -1;
    bool timedOut_ = false;
};

}  // namespace tallyglass
