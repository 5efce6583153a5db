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
};

// The tray program, which lives in a layer above this one.
using TrayProgram = std::function<int(int argc, char** argv)>;

// The program's entry: the headless modes (--refresh, --status, --help, --version), else
// `runTray`. The headless modes need no display: --refresh runs a QCoreApplication (or the
// caller's), --status reads the cache only. Returns the process exit status: 0 success,
// 1 failure (a service that could not be refreshed), 2 usage error; the tray's own status.
int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err, const TrayProgram& runTray,
                   const CommandLineSeams& seams = {});

}  // namespace tallyglass
