#include "net/RawCapture.h"

#include "auth/PrivateFiles.h"
#include "net/SecretRedaction.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>

#include <sys/stat.h>

namespace tallyglass::RawCapture {
namespace {

namespace fs = std::filesystem;

// What worker threads share here (the lock, the log sink, the folder) is made
// `static T& x = *new T`: created on first use and never destroyed. A refresh may still be
// running on a detached thread while the process exits, and a function-local static would
// be destroyed under it.
std::mutex& sinkMutex() {
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

LogSink& installedSink() {
    static LogSink& sink = *new LogSink;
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

// Makes the missing folders (mode 0700), then the captures folder itself private: an
// older run may have made it with the umask's mode.
void makePrivateFolder(const fs::path& folder) {
    if (folder.empty())
        throw fs::filesystem_error("no home folder to keep captures in",
                                   std::make_error_code(std::errc::no_such_file_or_directory));
    if (!PrivateFiles::ensureFolder(folder)) {
        const std::error_code failure(errno, std::generic_category());
        std::error_code ignored;
        const std::error_code reason =
            fs::exists(folder, ignored) ? std::make_error_code(std::errc::not_a_directory) : failure;
        throw fs::filesystem_error("cannot create folder", folder, reason);
    }
    if (::chmod(folder.c_str(), 0700) != 0) {
        throw fs::filesystem_error("cannot restrict folder", folder, std::error_code(errno, std::generic_category()));
    }
}

// Two failing requests may capture at once; they share the folder.
std::mutex& folderMutex() {
    static std::mutex& mutex = *new std::mutex;
    return mutex;
}

}  // namespace

const fs::path& dir() {
    static const fs::path& folder = *new fs::path([] {
        const fs::path base = PrivateFiles::dataHome();
        return base.empty() ? base : base / "tallyglass" / "captures";
    }());
    return folder;
}

std::string fileName(ProviderID provider, std::string_view name) {
    std::string file(rawValue(provider));
    file += '-';
    for (const char c : name) file += (c == '/' || c == '\0') ? '_' : c;
    file += ".json";
    return file;
}

void dump(ProviderID provider, std::string_view name, std::string_view data, std::optional<std::string_view> error,
          const std::vector<std::string>& secrets) noexcept {
    std::string path;
    try {
        const fs::path file = dir() / fileName(provider, name);
        path = file.string();
        const std::optional<std::string> redacted = redactedSecrets(data, secrets);
        {
            std::lock_guard lock(folderMutex());
            makePrivateFolder(dir());
            // A reader never sees half a capture, and the file is 0600 from the start.
            if (!PrivateFiles::writeAtomically(file, redacted ? std::string_view(*redacted) : data)) {
                throw fs::filesystem_error("cannot write file", file, std::error_code(errno, std::generic_category()));
            }
        }
        if (error) {
            log("Parse failed for " + std::string(rawValue(provider)) + " " + std::string(name) + ": " +
                std::string(*error) + ". Raw body saved to " + path);
        }
    } catch (const std::exception& failure) {
        try {
            log("Could not write capture " + (path.empty() ? fileName(provider, name) : path) + ": " + failure.what());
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
