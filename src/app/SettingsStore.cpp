#include "app/SettingsStore.h"

#include "auth/PrivateFiles.h"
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
    PrivateFiles::writeAtomically(file, contents.object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path SettingsStore::defaultFile() {
    return PrivateFiles::configHome() / "tallyglass" / "settings.json";
}

std::optional<std::string> SettingsStore::problem() const {
    switch (load(file_).state) {
    case FileState::missing:
    case FileState::readable: return std::nullopt;
    case FileState::corrupt: return "The settings file " + file_.string() + " is not valid settings.";
    case FileState::unreadable: return "The settings file " + file_.string() + " cannot be read.";
    }
    return std::nullopt;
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
