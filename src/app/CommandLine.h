#pragma once

#include "providers/ProviderTable.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

namespace tallyglass {

// What the command line may have in place of the real thing; tests use it.
struct CommandLineSeams {
    // Empty: makeProviderTable() with the real origins.
    std::function<ProviderTable()> makeProviders;
    // Empty: SettingsStore::defaultFile().
    std::optional<std::filesystem::path> settingsFile;
    // The tray program, run when no headless mode is asked for. Empty: a message that
    // this build has no tray program, exit status 1.
    std::function<int(int argc, char** argv)> runTray;
    // Whether the tray program runs (asked once by --status --follow). Empty: not asked.
    std::function<bool()> trayIsRunning;
};

// The program's entry: the headless modes (--refresh, --status, --help, --version).
// Needs no display: --refresh and --status --follow run a QCoreApplication (or the
// caller's), --status reads the cache only. Returns the process exit status: 0 success, 1 failure (a service that
// could not be refreshed), 2 usage error.
int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err,
                   const CommandLineSeams& seams = {});

}  // namespace tallyglass
