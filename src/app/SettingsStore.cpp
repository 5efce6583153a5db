#include "app/SettingsStore.h"

#include "model/Decoder.h"
#include "model/DecodingError.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

enum class FileState {
    missing,
    readable,    // a JSON object
    corrupt,     // there, but not a JSON object
    unreadable,  // there, but could not be read: never overwritten, since we cannot know what it holds
};

struct Contents {
    FileState state = FileState::missing;
    nlohmann::json object = nlohmann::json::object();
};

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

Contents load(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {.state = errno == ENOENT ? FileState::missing : FileState::unreadable};
    std::string bytes;
    std::array<char, 65536> buffer{};
    bool failed = false;
    while (true) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        bytes.append(buffer.data(), size_t(n));
    }
    ::close(fd);
    if (failed) return {.state = FileState::unreadable};

    try {
        // The shared parser limits nesting depth, so a hostile file cannot exhaust the stack.
        nlohmann::json parsed = parseJSON(bytes);
        if (parsed.is_object()) return {.state = FileState::readable, .object = std::move(parsed)};
    } catch (const DecodingError&) {
    }
    return {.state = FileState::corrupt};
}

// Creates the missing folders of `dir`, each private to the user.
bool ensureFolder(const fs::path& dir) {
    if (dir.empty()) return true;
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (errno != ENOENT) return false;
    if (dir.has_parent_path() && dir.parent_path() != dir && !ensureFolder(dir.parent_path())) {
        return false;
    }
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    return errno == EEXIST && ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(size_t(written));
    }
    return true;
}

bool writeAtomically(const fs::path& file, std::string_view data) {
    const fs::path dir = file.parent_path();
    if (!ensureFolder(dir)) return false;

    std::string pattern =
        ((dir.empty() ? fs::path(".") : dir) / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;

    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(pattern.c_str(), file.c_str()) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    // Makes the rename itself durable; a failure here no longer risks the old contents.
    if (const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void store(const fs::path& file, const Contents& contents) {
    if (contents.state == FileState::unreadable) return;
    if (contents.state == FileState::corrupt) {
        // Whatever the file held is kept for the user to inspect; if it cannot be moved
        // aside, it is not overwritten either.
        fs::path aside = file;
        aside += ".corrupt";
        if (::rename(file.c_str(), aside.c_str()) != 0) return;
    }
    // Strings that are not valid UTF-8 are written with replacement characters rather
    // than throwing out of a save.
    writeAtomically(file, contents.object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path SettingsStore::defaultFile() {
    fs::path configHome;
    // The XDG rules ignore a relative $XDG_CONFIG_HOME.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && xdg[0] == '/') {
        configHome = xdg;
    } else {
        configHome = homeFolder() / ".config";
    }
    return configHome / "tallyglass" / "settings.json";
}

std::optional<nlohmann::json> SettingsStore::value(std::string_view key) const {
    const Contents contents = load(file_);
    const auto found = contents.object.find(key);
    if (found == contents.object.end()) return std::nullopt;
    return *found;
}

void SettingsStore::setValue(std::string_view key, nlohmann::json value) {
    Contents contents = load(file_);
    contents.object[std::string(key)] = std::move(value);
    store(file_, contents);
}

void SettingsStore::remove(std::string_view key) {
    Contents contents = load(file_);
    if (contents.state != FileState::readable || contents.object.erase(std::string(key)) == 0) return;
    store(file_, contents);
}

}  // namespace tallyglass
