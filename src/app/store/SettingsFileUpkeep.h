#pragma once

#include <ctime>
#include <filesystem>
#include <optional>

// Housekeeping beside the settings file: copies of files that could not be read as
// settings (made by a writer that holds the file's lock). Temporaries left by killed
// writers are PrivateFiles::removeStaleTemporaries' job.
namespace tallyglass::SettingsFileUpkeep {

// Copies of unusable settings files kept beside it; older ones are removed.
inline constexpr std::size_t keptCorruptCopies = 3;

// Moves `file` to "<name>.corrupt-<UTC time>" (with a number added when that name is
// taken), then removes the oldest copies beyond keptCorruptCopies. The new name; none
// when the file could not be moved (it is then left as it is).
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file, std::time_t now);

}  // namespace tallyglass::SettingsFileUpkeep
