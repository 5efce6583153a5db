#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace tallyglass::bench {

class ProxyTrap;

// Private config, data, cache and runtime folders for one run of the program, removed
// afterwards: its settings, cookies and single-instance socket never meet the user's or
// another run's.
class ProgramHome {
public:
    // With `cachedSnapshots`, the settings hold the preview fixture's snapshots under
    // their cache keys, as the program leaves them after good refreshes: a warm launch.
    // Throws std::runtime_error when the folders or the settings cannot be written.
    explicit ProgramHome(bool cachedSnapshots);
    ~ProgramHome();
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // The variables that point the program at these folders and send every web request
    // into `trap`; an empty value removes the variable.
    std::map<std::string, std::string> environment(const ProxyTrap& trap) const;

private:
    std::filesystem::path root_;
};

// The preview fixture (an array of snapshots in their JSON form).
std::filesystem::path previewSnapshotsFile();

}  // namespace tallyglass::bench
