#pragma once

#include "model/ProviderID.h"

#include <filesystem>

namespace tallyglass {

// Where a service's sign-in state lives: its own browser profile, and the shared
// cookies.txt that the tray program reads.
struct SignInPaths {
    // $XDG_DATA_HOME/tallyglass/webengine/<service>
    std::filesystem::path profileFolder{};
    // $XDG_DATA_HOME/tallyglass/cookies.txt
    std::filesystem::path cookiesFile{};

    static SignInPaths forProvider(ProviderID provider);
    // The browser's cookie database inside the profile folder.
    std::filesystem::path cookieDatabase() const { return profileFolder / "Cookies"; }
};

}  // namespace tallyglass
