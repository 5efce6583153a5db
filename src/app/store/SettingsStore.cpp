#include "app/store/SettingsStore.h"

#include "app/store/SettingsFileUpkeep.h"
#include "auth/LocalFile.h"
#include "auth/PrivateFileLock.h"
#include "auth/PrivateFiles.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;
using FileState = SettingsStore::FileState;
using Contents = SettingsStore::Contents;

Contents load(const fs::path& file) {
    // Non-blocking, regular files only, at most 16 MB, nesting depth-limited: a FIFO or a
    // link to /dev/zero in its place is a reason, never a hang or a crash.
    LocalFile::JSONReading read = LocalFile::readJSON(file, SettingsStore::maximumFileSize, LocalFile::Links::refuse);
    if (read.ok()) {
        if (read.value.is_object()) return {.state = FileState::readable, .object = std::move(read.value)};
        return {.state = FileState::corrupt};
    }
    switch (*read.problem) {
        case LocalFile::Problem::missing: return {.state = FileState::missing};
        case LocalFile::Problem::tooLarge: return {.state = FileState::tooLarge};
        case LocalFile::Problem::malformed: return {.state = FileState::corrupt};
        case LocalFile::Problem::notAFile: return {.state = FileState::unreadable, .notAFile = true};
        case LocalFile::Problem::unreadable: break;
    }
    return {.state = FileState::unreadable};
}

std::string writeFailure(const fs::path& file, int error) {
    const std::string folder = file.parent_path().string();
    std::string reason;
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: reason = "the disk is full"; break;
        case EROFS: reason = "the folder " + folder + " is read-only"; break;
        case EACCES:
        case EPERM: reason = "the folder " + folder + " cannot be written (permission denied)"; break;
        case ENOTDIR:
        case EEXIST: reason = "a file stands where the folder " + folder + " should be"; break;
        default: reason = std::strerror(error); break;
    }
    return "Settings could not be saved to " + file.string() + ": " + reason + ".";
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path SettingsStore::defaultFile() {
    return PrivateFiles::configHome() / "tallyglass" / "settings.json";
}

void SettingsStore::tidyOnce() const {
    if (tidied_) return;
    tidied_ = true;
    // What writers killed mid-write left behind. Only temporaries too old to belong to a
    // writer that is still running go, so this needs no lock.
    PrivateFiles::removeStaleTemporaries(file_, std::time(nullptr));
}

const SettingsStore::Contents& SettingsStore::contents() const {
    if (!loaded_) {
        tidyOnce();
        loaded_ = load(file_);
    }
    return *loaded_;
}

void SettingsStore::reload() { loaded_.reset(); }

std::optional<std::string> SettingsStore::problem() const {
    if (writeProblem_) return writeProblem_;
    const std::string name = "The settings file " + file_.string();
    switch (contents().state) {
        case FileState::missing:
        case FileState::readable: return savedSinceSetAside_ ? std::nullopt : setAsideNotice();
        case FileState::corrupt: return name + " is not valid settings.";
        case FileState::tooLarge: return name + " is larger than 16 MB; it is not read.";
        case FileState::unreadable:
            return contents().notAFile ? name + " is not a regular file; it is not read." : name + " cannot be read.";
    }
    return std::nullopt;
}

void SettingsStore::noteWrittenElsewhere(const std::optional<std::filesystem::path>& setAside) {
    if (setAside) {
        setAside_ = setAside;
        savedSinceSetAside_ = false;
    } else {
        savedSinceSetAside_ = true;
    }
}

std::optional<std::string> SettingsStore::setAsideNotice() const {
    if (!setAside_) return std::nullopt;
    return "The settings file " + file_.string() + " was not valid settings; it was kept as " + setAside_->string() +
           ".";
}

std::optional<nlohmann::json> SettingsStore::value(std::string_view key) const {
    const Contents& loaded = contents();
    const auto found = loaded.object.find(key);
    if (found == loaded.object.end()) return std::nullopt;
    return *found;
}

bool SettingsStore::update(std::string_view key, const Change& change) { return update({{std::string(key), change}}); }

namespace {

// Applies each change to `object`; true when any key changed.
bool applyChanges(nlohmann::json& object, const std::vector<std::pair<std::string, SettingsStore::Change>>& changes) {
    bool changed = false;
    for (const auto& [key, change] : changes) {
        const auto found = object.find(key);
        const std::optional<nlohmann::json> stored =
            found == object.end() ? std::nullopt : std::optional<nlohmann::json>(*found);
        std::optional<nlohmann::json> next = change(stored);
        changed = changed || next != stored;
        if (next) {
            object[key] = std::move(*next);
        } else {
            object.erase(key);
        }
    }
    return changed;
}

}  // namespace

bool SettingsStore::update(const std::vector<std::pair<std::string, Change>>& changes) {
    // The lock file is kept beside the settings, since every write replaces the file itself.
    const PrivateFileLock lock(file_, lockDeadline_);
    const std::time_t now = std::time(nullptr);
    tidyOnce();
    lockWasHeld_ = lock.timedOut();
    if (lockWasHeld_) {
        // Another process is in the middle of a write (or stopped in one): what it writes
        // is not known yet, so nothing is written; this process keeps the change in memory.
        writeProblem_ = std::string(heldText);
        Contents mine = contents();
        applyChanges(mine.object, changes);
        loaded_ = std::move(mine);
        return false;
    }

    Contents fresh = load(file_);
    bool settingAside = false;
    const bool unchanged = !applyChanges(fresh.object, changes);

    if (unchanged) {
        loaded_ = std::move(fresh);
        return true;
    }
    if (fresh.state == FileState::unreadable) {
        // What the file holds is unknown, so it is not replaced; this process goes on
        // with the change in memory.
        loaded_ = std::move(fresh);
        return false;
    }
    if (fresh.state == FileState::corrupt || fresh.state == FileState::tooLarge) {
        // Whatever the file held is kept for the user to inspect; if it cannot be moved
        // aside, it is not overwritten either.
        std::optional<fs::path> aside = SettingsFileUpkeep::setAside(file_, now);
        if (!aside) {
            writeProblem_ = writeFailure(file_, errno);
            loaded_ = std::move(fresh);
            return false;
        }
        setAside_ = std::move(aside);
        savedSinceSetAside_ = false;
        settingAside = true;
        fresh.state = FileState::missing;
    }

    // Strings that are not valid UTF-8 are written with replacement characters rather
    // than throwing out of a save.
    const bool written = PrivateFiles::writeAtomically(
        file_, fresh.object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (written) {
        writeProblem_.reset();
        if (!settingAside) savedSinceSetAside_ = true;
        fresh.state = FileState::readable;
    } else {
        writeProblem_ = writeFailure(file_, errno);
    }
    loaded_ = std::move(fresh);
    return written;
}

void SettingsStore::setValue(std::string_view key, nlohmann::json value) {
    update(key, [&](const std::optional<nlohmann::json>&) { return std::optional<nlohmann::json>(std::move(value)); });
}

void SettingsStore::changeInMemory(std::string_view key, const Change& change) {
    contents();
    applyChanges(loaded_->object, {{std::string(key), change}});
}

void SettingsStore::remove(std::string_view key) {
    update(key, [](const std::optional<nlohmann::json>&) { return std::optional<nlohmann::json>(); });
}

}  // namespace tallyglass
