#include "tools/PreviewSnapshots.h"

#include "app/SnapshotCache.h"
#include "model/Decoder.h"
#include "model/DecodingError.h"
#include "model/ProviderID.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace tallyglass::PreviewSnapshots {
namespace {

[[noreturn]] void unreadable(const std::filesystem::path& file, int error) {
    throw LoadError("The file \u201c" + file.string() + "\u201d could not be read: " + std::strerror(error) + ".");
}

std::string readWhole(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) unreadable(file, errno);
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            const int error = errno;  // EISDIR for a folder
            ::close(fd);
            unreadable(file, error);
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return text;
}

}  // namespace

std::vector<ProviderSnapshot> fromFile(const std::filesystem::path& file) {
    const std::string text = readWhole(file);
    try {
        return decodeJSON<std::vector<ProviderSnapshot>>(text);
    } catch (const DecodingError& error) {
        throw LoadError(std::string("The data could not be read because it is not in the correct format: ") +
                        error.what());
    }
}

std::vector<ProviderSnapshot> fromCache(SettingsStore& settings) {
    // What a model over these settings would show, in the order it keeps its services;
    // read straight from the cache, so no model (and no cookie store) is needed.
    std::map<ProviderID, ProviderSnapshot> cached;
    for (const ProviderID id : allProviderIDs) {
        if (std::optional<ProviderSnapshot> snapshot = SnapshotCache::load(settings, id)) {
            cached.emplace(id, std::move(*snapshot));
        }
    }
    std::vector<ProviderSnapshot> snapshots;
    for (auto& entry : cached) snapshots.push_back(std::move(entry.second));
    return snapshots;
}

}  // namespace tallyglass::PreviewSnapshots
