#include "net/RawCapture.h"

#include "net/SecretRedaction.h"
#include "auth/PrivateFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyglass::RawCapture {
namespace {

namespace fs = std::filesystem;

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& installedSink() {
    static LogSink sink;
    return sink;
}

void log(const std::string& line) noexcept {
    try {
        std::lock_guard lock(sinkMutex());
        if (installedSink()) {
            installedSink()(line);
        } else {
            std::fprintf(stderr, "app.tallyglass.rawcapture: %s\n", line.c_str());
        }
    } catch (...) {
        // Logging is best effort; a failing sink must not turn a capture into a crash.
    }
}

std::error_code lastError() { return {errno, std::generic_category()}; }

// Creates each missing folder of `folder` with mode 0700, then makes sure the captures
// folder itself is private (an older run may have made it with the umask's mode).
void makePrivateFolder(const fs::path& folder) {
    if (folder.empty()) throw fs::filesystem_error("no home folder to keep captures in", std::make_error_code(std::errc::no_such_file_or_directory));
    fs::path partial;
    for (const fs::path& component : folder) {
        partial /= component;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            throw fs::filesystem_error("cannot create folder", partial, lastError());
        }
    }
    if (!fs::is_directory(folder)) {
        throw fs::filesystem_error("not a folder", folder, std::make_error_code(std::errc::not_a_directory));
    }
    if (::chmod(folder.c_str(), 0700) != 0) {
        throw fs::filesystem_error("cannot restrict folder", folder, lastError());
    }
}

// Writes to a private temporary file beside the target and renames it over the target:
// the result is always mode 0600 and a reader never sees half a capture.
void writePrivateFile(const fs::path& file, std::string_view bytes) {
    std::string pattern = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());  // creates the file with mode 0600
    if (fd < 0) throw fs::filesystem_error("cannot create file", file, lastError());
    std::error_code failure;
    for (std::size_t written = 0; written < bytes.size() && !failure;) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno != EINTR) failure = lastError();
        if (n > 0) written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && !failure) failure = lastError();
    if (!failure && ::rename(pattern.c_str(), file.c_str()) != 0) failure = lastError();
    if (failure) {
        ::unlink(pattern.c_str());
        throw fs::filesystem_error("cannot write file", file, failure);
    }
}

// Two failing requests may capture at once; they share the folder.
std::mutex& folderMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

const fs::path& dir() {
    static const fs::path folder = [] {
        const fs::path base = PrivateFiles::dataHome();
        return base.empty() ? base : base / "tallyglass" / "captures";
    }();
    return folder;
}

std::string fileName(ProviderID provider, std::string_view name) {
    std::string file(rawValue(provider));
    file += '-';
    for (const char c : name) file += (c == '/' || c == '\0') ? '_' : c;
    file += ".json";
    return file;
}

void dump(ProviderID provider, std::string_view name, std::string_view data,
          std::optional<std::string_view> error) noexcept {
    std::string path;
    try {
        const fs::path file = dir() / fileName(provider, name);
        path = file.string();
        const std::optional<std::string> redacted = redactedSecrets(data);
        {
            std::lock_guard lock(folderMutex());
            makePrivateFolder(dir());
            writePrivateFile(file, redacted ? std::string_view(*redacted) : data);
        }
        if (error) {
            log("Parse failed for " + std::string(rawValue(provider)) + " " + std::string(name) +
                ": " + std::string(*error) + ". Raw body saved to " + path);
        }
    } catch (const std::exception& failure) {
        try {
            log("Could not write capture " + (path.empty() ? fileName(provider, name) : path) +
                ": " + failure.what());
        } catch (...) {
        }
    } catch (...) {
    }
}

void setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    installedSink() = std::move(sink);
}

}  // namespace tallyglass::RawCapture
