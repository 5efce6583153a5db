#pragma once

#include <ctime>
#include <filesystem>
#include <span>

// The private copies of browser cookie databases that this process has on disk right now
// (plain-text cookies of every site, in Firefox's case), so that no way out of the process
// that it controls leaves one behind: a normal exit (even with a scan still running on a
// worker), SIGTERM, SIGINT, SIGHUP or SIGQUIT. What a kill -9 leaves is removed by the
// next run (removeStale).
namespace tallyglass::PrivateCopyRegistry {

// The temporary folder's name pattern of the copies: "tallyglass-cookies-XXXXXX".
inline constexpr const char* folderPrefix = "tallyglass-cookies-";

// Remembers a copy folder and the files that will be made in it; the first call installs
// the exit and signal clean-ups. Returns a slot for forget(); -1 when the registry is full
// or a path is too long (the copy is then still removed by its owner, only not by a signal).
int remember(const std::filesystem::path& folder, std::span<const std::filesystem::path> files);
void forget(int slot);

// Removes this user's copy folders in `temporary` last changed more than a minute before
// `now`: what a killed run left. A younger one may belong to a run still reading it.
void removeStale(const std::filesystem::path& temporary, std::time_t now);

}  // namespace tallyglass::PrivateCopyRegistry
