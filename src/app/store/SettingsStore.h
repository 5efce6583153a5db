#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallyglass {

// The user's saved state ("snapshot.v2.<service>", "usage.history.v1", "app.theme") as
// one JSON object in one file, which the tray program and command-line runs share.
//
// Reads come from one copy of the file, loaded at the first read. Every write takes an
// advisory lock (flock on "<name>.lock" beside it), reads the file afresh, changes one key
// and replaces the file, so a key another process wrote meanwhile is never lost; the copy
// then follows what was written.
//
// A missing, unreadable, corrupt or oversized file reads as every key absent, and a write
// that fails leaves the previous file as it was; problem() says what went wrong. A corrupt
// or oversized file is moved aside under its own timestamped name before a write replaces
// it; a file that cannot be read is never replaced. The first read or write of a store
// removes the old temporaries that writers killed mid-write left behind.
//
// Not thread-safe; the tray program uses it from the main thread only.
class SettingsStore {
public:
    // A file beyond this is not parsed: it is treated as corrupt.
    static constexpr std::uintmax_t maximumFileSize = 16 * 1024 * 1024;

    explicit SettingsStore(std::filesystem::path file);

    // $XDG_CONFIG_HOME/tallyglass/settings.json ($XDG_CONFIG_HOME defaults to ~/.config).
    static std::filesystem::path defaultFile();

    const std::filesystem::path& file() const { return file_; }

    std::optional<nlohmann::json> value(std::string_view key) const;
    // Why the settings cannot be used or kept, for the user: the last write that failed,
    // else a file that cannot be read as settings. None when all is well or the file does
    // not exist yet (every key is then simply absent).
    // A file this process set aside counts until a later write has succeeded; after that
    // only setAsideNotice() tells of it.
    std::optional<std::string> problem() const;
    // Where this process moved a corrupt or oversized file, for as long as it runs.
    std::optional<std::string> setAsideNotice() const;
    // Where this store moved an unusable file aside, if it did.
    const std::optional<std::filesystem::path>& setAsidePath() const { return setAside_; }
    // Another store of the same file (a worker's) wrote it: `setAside` when that write
    // first moved an unusable file aside, none for an ordinary save. Keeps problem() and
    // setAsideNotice() as if this store had written.
    void noteWrittenElsewhere(const std::optional<std::filesystem::path>& setAside);
    // The last write did not reach the file (what problem() then reports).
    bool lastWriteFailed() const { return writeProblem_.has_value(); }
    // The last write found the lock held by another process past the deadline, and wrote
    // nothing (problem() then says heldText).
    bool lastWriteFoundLockHeld() const { return lockWasHeld_; }
    static constexpr std::string_view heldText = "Another tallyglass is holding the settings; nothing was saved.";

    // How long a write waits for another process's lock (a few seconds by default). The
    // tray program writes on a worker thread, never waiting on the UI thread.
    void setLockDeadline(std::chrono::milliseconds deadline) { lockDeadline_ = deadline; }

    // What a key should hold, given what the file holds now (none: absent); none removes it.
    using Change = std::function<std::optional<nlohmann::json>(const std::optional<nlohmann::json>& stored)>;
    // Applies `change` to the key as the file holds it under the lock, and writes the result
    // atomically (temporary file in the same folder, fsync, rename; mode 0600, missing
    // folders made with mode 0700). Nothing is written when the key stays as it was. False
    // when the file could not be written; the change still shows in this store's reads.
    bool update(std::string_view key, const Change& change);
    // Several keys at once, under one lock and in one write.
    bool update(const std::vector<std::pair<std::string, Change>>& changes);
    void setValue(std::string_view key, nlohmann::json value);
    void remove(std::string_view key);
    // Applies `change` to this store's copy only, so reads show it at once; the file is
    // written elsewhere (UsageStore, on a worker). A reload() drops it.
    void changeInMemory(std::string_view key, const Change& change);

    // Drops the loaded copy, so the next read sees what other processes wrote since.
    void reload();

    enum class FileState {
        missing,
        readable,    // a JSON object
        corrupt,     // there, but not a JSON object
        tooLarge,    // over maximumFileSize: not parsed
        unreadable,  // there, but could not be read: never overwritten, since we cannot know what it holds
    };
    struct Contents {
        FileState state = FileState::missing;
        nlohmann::json object = nlohmann::json::object();
        // unreadable because a FIFO, a device or a folder stands in its place.
        bool notAFile = false;
    };

private:
    const Contents& contents() const;
    // At the first read or write of this store, so every process clears up at its start.
    void tidyOnce() const;

    std::filesystem::path file_;
    mutable std::optional<Contents> loaded_;
    std::optional<std::string> writeProblem_;
    // Where this process moved an unusable file, so the user can be told where it went.
    std::optional<std::filesystem::path> setAside_;
    // A write succeeded after the one that set the file aside.
    bool savedSinceSetAside_ = false;
    mutable bool tidied_ = false;
    std::chrono::milliseconds lockDeadline_{3000};
    bool lockWasHeld_ = false;
};

}  // namespace tallyglass
