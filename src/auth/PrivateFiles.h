#pragma once

#include <ctime>
#include <filesystem>
#include <string_view>

// The program's own files on disk: where they live and how they are written. Cookies and
// settings are the user's private data, so folders are made 0700 and files 0600, and a
// write never leaves a half-written file in place of the old one.
namespace tallyglass::PrivateFiles {

// $HOME, else the password database's home folder; empty when neither is known.
std::filesystem::path homeFolder();

// $XDG_DATA_HOME and $XDG_CONFIG_HOME, else ~/.local/share and ~/.config. The XDG rules
// ignore a relative value.
std::filesystem::path dataHome();
std::filesystem::path configHome();

// Creates the missing folders of `dir`, each with mode 0700; true when `dir` is a folder
// afterwards (an existing one keeps its mode).
bool ensureFolder(const std::filesystem::path& dir);

// Replaces `file` with `data`: written to a temporary file beside it (mode 0600), synced,
// then renamed over it, so a crash or a full disk leaves either the old or the new
// contents, never a torn file. False when anything failed; the old file is then intact
// and errno tells why (ENOSPC for a full disk, EROFS or EACCES for a folder that cannot
// be written).
bool writeAtomically(const std::filesystem::path& file, std::string_view data);

// A temporary younger than this may belong to a writer that is still running.
inline constexpr std::time_t staleAfterSeconds = 60;

// Removes this user's ".<name>.XXXXXX" temporaries of `file` (the names writeAtomically
// uses) last changed more than staleAfterSeconds before `now`: what writers killed
// mid-write left behind. Needs no lock, since a live writer's temporary is younger.
void removeStaleTemporaries(const std::filesystem::path& file, std::time_t now);

}  // namespace tallyglass::PrivateFiles
