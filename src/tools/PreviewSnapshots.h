#pragma once

#include "app/store/SettingsStore.h"
#include "model/ProviderSnapshot.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

// Where a preview run's snapshots come from.
namespace tallyglass::PreviewSnapshots {

// Why a snapshot file could not be used; what() is the description shown to the user.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The JSON array of snapshots in the file (their one JSON form, dates in seconds since
// 2001). Throws LoadError when the file cannot be read or is not such an array.
std::vector<ProviderSnapshot> fromFile(const std::filesystem::path& file);

// The snapshots the program has cached from its last refreshes, read from the settings as
// an app model reads them at start; nothing touches the network.
std::vector<ProviderSnapshot> fromCache(SettingsStore& settings);

}  // namespace tallyglass::PreviewSnapshots
