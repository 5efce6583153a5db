#include "tools/PreviewSnapshots.h"

#include "app/store/SnapshotCache.h"
#include "auth/LocalFile.h"
#include "model/Decoder.h"
#include "model/DecodingError.h"
#include "model/ProviderID.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <system_error>

namespace tallyglass::PreviewSnapshots {
namespace {

// The user names the file, so it may be a link; like every local read it never blocks on
// a FIFO and never reads past its cap.
std::string readWhole(const std::filesystem::path& file) {
    LocalFile::Reading reading = LocalFile::read(file, LocalFile::settingsCap, LocalFile::Links::follow);
    if (reading.ok()) return std::move(reading.bytes);
    int error = reading.error;
    if (error == 0) {
        std::error_code ignored;
        if (reading.problem == LocalFile::Problem::tooLarge) {
            error = EFBIG;
        } else if (reading.problem == LocalFile::Problem::notAFile) {
            error = std::filesystem::is_directory(file, ignored) ? EISDIR : EINVAL;
        } else {
            error = EIO;
        }
    }
    throw LoadError("The file \u201c" + file.string() + "\u201d could not be read: " + std::strerror(error) + ".");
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
