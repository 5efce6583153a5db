#pragma once

#include <ctime>
#include <filesystem>
#include <optional>

// Housekeeping beside the settings file: temporaries left by writers that were killed
// mid-write (once per process, at its start), and copies of files that could not be read
// as settings (by a writer that holds the file's lock).
namespace tallyglass::SettingsFileUpkeep {

// A temporary younger than this may belong to a writer that is still running.
inline constexpr std::time_t staleAfterSeconds = 60;
// Copies of unusable settings files kept beside it; older ones are removed.
inline constexpr std::size_t keptCorruptCopies = 3;

// Removes this user's ".<name>.XXXXXX" temporaries of `file` (the names the atomic write
// uses) that were last changed more than staleAfterSeconds before `now`.
void removeStaleTemporaries(const std::filesystem::path& file, std::time_t now);

// Moves `file` to "<name>.corrupt-<UTC time>" (with a number added when that name is
// taken), then removes the oldest copies beyond keptCorruptCopies. The new name; none
// when the file could not be moved (it is then left as it is).
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file, std::time_t now);

}  // namespace tallyglass::SettingsFileUpkeep
