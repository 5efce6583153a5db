#include "app/store/SettingsFileUpkeep.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyglass::SettingsFileUpkeep {
namespace {

namespace fs = std::filesystem;

fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

std::string utcStamp(std::time_t now) {
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Never replaces an existing copy: each damaged file is kept on its own.
bool moveWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE; the caller holds the settings lock, so only
    // a process that ignores it could take the name in between.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void removeOldCopies(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".corrupt";
    std::vector<fs::path> copies;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folderOf(file), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix)) continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        copies.push_back(entry.path());
    }
    if (copies.size() <= keptCorruptCopies) return;
    // By name, which carries the time each copy was set aside (a moved file keeps its
    // own, older change time); the unstamped name of earlier versions sorts first.
    std::sort(copies.begin(), copies.end());
    for (std::size_t i = 0; i + keptCorruptCopies < copies.size(); ++i) ::unlink(copies[i].c_str());
}

// The first number after every copy already made in the same second: a name freed by
// removeOldCopies must not be taken again, or the newest copy would sort as the oldest.
int firstFreeNumber(const fs::path& file, const std::string& stampedName) {
    int next = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folderOf(file), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(stampedName)) continue;
        const std::string_view rest = std::string_view(name).substr(stampedName.size());
        int number = 0;
        if (rest.empty()) {
            number = 0;
        } else if (rest.size() == 3 && rest[0] == '-' && std::isdigit(static_cast<unsigned char>(rest[1])) &&
                   std::isdigit(static_cast<unsigned char>(rest[2]))) {
            number = (rest[1] - '0') * 10 + (rest[2] - '0');
        } else {
            continue;
        }
        next = std::max(next, number + 1);
    }
    return next;
}

}  // namespace

std::optional<fs::path> setAside(const fs::path& file, std::time_t now) {
    const std::string stampedName = file.filename().string() + ".corrupt-" + utcStamp(now);
    const std::string base = (folderOf(file) / stampedName).string();
    for (int attempt = firstFreeNumber(file, stampedName); attempt < 100; ++attempt) {
        // Two digits, so names sort in the order the copies were made.
        const std::string suffix = (attempt < 10 ? "-0" : "-") + std::to_string(attempt);
        fs::path target = attempt == 0 ? fs::path(base) : fs::path(base + suffix);
        if (moveWithoutReplacing(file, target)) {
            removeOldCopies(file);
            return target;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tallyglass::SettingsFileUpkeep
