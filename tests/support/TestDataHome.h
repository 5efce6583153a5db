#pragma once

#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>

namespace tallyglass::test {

// A private $XDG_DATA_HOME for the whole test process, removed at exit. Call it before
// anything resolves a data folder (RawCapture::dir()): it is resolved once per
// process.
inline const std::filesystem::path& testDataHome() {
    struct Home : TemporaryFolder {
        Home() : TemporaryFolder("tallyglass-test") { ::setenv("XDG_DATA_HOME", path().c_str(), 1); }
    };
    static const Home home;
    return home.path();
}

}  // namespace tallyglass::test
