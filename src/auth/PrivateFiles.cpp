#include "auth/PrivateFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyglass::PrivateFiles {
namespace {

namespace fs = std::filesystem;

fs::path xdgFolder(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    const fs::path home = homeFolder();
    if (home.empty()) return {};
    return home / fallbackUnderHome;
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

// mkstemp's six characters.
bool isTemporarySuffix(std::string_view suffix) {
    return suffix.size() == 6 && std::all_of(suffix.begin(), suffix.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

}  // namespace

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

fs::path dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

fs::path configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

bool ensureFolder(const fs::path& dir) {
    if (dir.empty()) return true;
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT) return false;
    if (dir.has_parent_path() && dir.parent_path() != dir && !ensureFolder(dir.parent_path())) {
        return false;
    }
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    return errno == EEXIST && ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAtomically(const fs::path& file, std::string_view data) {
    const fs::path dir = file.parent_path();
    if (!ensureFolder(dir)) return false;

    std::string temporary =
        ((dir.empty() ? fs::path(".") : dir) / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;

    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    int failure = written ? 0 : errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed) failure = errno;
    if (!written || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        if (failure == 0) failure = errno;
        ::unlink(temporary.c_str());
        errno = failure;
        return false;
    }
    // Makes the rename itself durable; a failure here no longer risks the old contents.
    if (const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void removeStaleTemporaries(const fs::path& file, std::time_t now) {
    const std::string prefix = "." + file.filename().string() + ".";
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator(file.has_parent_path() ? file.parent_path() : fs::path("."), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || !isTemporarySuffix(std::string_view(name).substr(prefix.size()))) continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (info.st_uid != ::geteuid() || now - info.st_mtime <= staleAfterSeconds) continue;
        ::unlink(entry.path().c_str());
    }
}

}  // namespace tallyglass::PrivateFiles
