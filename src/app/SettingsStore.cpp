#include "app/SettingsStore.h"

#include "app/SettingsFileUpkeep.h"
#include "auth/CookiesFile.h"
#include "auth/PrivateFiles.h"
#include "model/Decoder.h"
#include "model/DecodingError.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;
using FileState = SettingsStore::FileState;
using Contents = SettingsStore::Contents;

Contents load(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOTDIR: a file where a folder on the way should be; the write then says so.
    if (fd < 0) return {.state = errno == ENOENT || errno == ENOTDIR ? FileState::missing : FileState::unreadable};
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::uintmax_t(info.st_size) > SettingsStore::maximumFileSize) {
        ::close(fd);
        return {.state = FileState::tooLarge};
    }
    std::string bytes;
    std::array<char, 65536> buffer{};
    bool failed = false;
    bool tooLarge = false;
    while (true) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        bytes.append(buffer.data(), size_t(n));
        // A file that grew after the size check.
        if (bytes.size() > SettingsStore::maximumFileSize) {
            tooLarge = true;
            break;
        }
    }
    ::close(fd);
    if (failed) return {.state = FileState::unreadable};
    if (tooLarge) return {.state = FileState::tooLarge};

    try {
        // The shared parser limits nesting depth, so a hostile file cannot exhaust the stack.
        nlohmann::json parsed = parseJSON(bytes);
        if (parsed.is_object()) return {.state = FileState::readable, .object = std::move(parsed)};
    } catch (const DecodingError&) {
    }
    return {.state = FileState::corrupt};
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
    case FileState::readable:
        return savedSinceSetAside_ ? std::nullopt : setAsideNotice();
    case FileState::corrupt: return name + " is not valid settings.";
    case FileState::tooLarge: return name + " is larger than 16 MB; it is not read.";
    case FileState::unreadable: return name + " cannot be read.";
    }
    return std::nullopt;
}

std::optional<std::string> SettingsStore::setAsideNotice() const {
    if (!setAside_) return std::nullopt;
    return "The settings file " + file_.string() + " was not valid settings; it was kept as " + setAside_->string() + ".";
}

std::optional<nlohmann::json> SettingsStore::value(std::string_view key) const {
    const Contents& loaded = contents();
    const auto found = loaded.object.find(key);
    if (found == loaded.object.end()) return std::nullopt;
    return *found;
}

bool SettingsStore::update(std::string_view key, const Change& change) {
    // The lock file is kept beside the settings, since every write replaces the file itself.
    const CookiesFile::Lock lock(file_);
    const std::time_t now = std::time(nullptr);
    tidyOnce();

    Contents fresh = load(file_);
    bool settingAside = false;
    const auto found = fresh.object.find(key);
    const std::optional<nlohmann::json> stored =
        found == fresh.object.end() ? std::nullopt : std::optional<nlohmann::json>(*found);
    std::optional<nlohmann::json> next = change(stored);
    const bool unchanged = next == stored;
    if (next) {
        fresh.object[std::string(key)] = std::move(*next);
    } else {
        fresh.object.erase(std::string(key));
    }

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

void SettingsStore::remove(std::string_view key) {
    update(key, [](const std::optional<nlohmann::json>&) { return std::optional<nlohmann::json>(); });
}

}  // namespace tallyglass
