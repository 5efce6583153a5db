#pragma once

#include "auth/browsers/ChromiumKeySource.h"
#include "auth/tools/ToolEnvironment.h"
#include "providers/ProviderTable.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace tallyglass {

class CookieStore;
class HTTPSession;

// What the command line may have in place of the real thing; tests use it. Whatever is
// left empty, the run's composition root (CommandLineRoot) makes for real.
struct CommandLineSeams {
    // The adapters, given the run's HTTP session. Empty: makeProviderTable(session) with
    // the real origins.
    std::function<ProviderTable(std::shared_ptr<HTTPSession> session)> makeProviders;
    // Empty: SettingsStore::defaultFile().
    std::optional<std::filesystem::path> settingsFile;
    // Where browser profiles are looked for. Empty: the user's home folder.
    std::optional<std::filesystem::path> home;
    // The store the run's web sessions come from and --import-cookies stores them in; it
    // outlives the run. Null: the user's cookies.txt (CookieStore::defaultCookiesFile()).
    CookieStore* cookies = nullptr;
    // The keyring that holds Chromium-family cookie keys. Empty: the Secret Service.
    std::function<std::unique_ptr<ChromiumKeySource>()> makeKeySource;
    // Where the developer tools' sign-ins are looked for. Empty: this user's.
    std::function<ToolEnvironment()> tools;
    // Whether the tray program runs (asked once by --status --follow). Empty: not asked.
    std::function<bool()> trayIsRunning;
    // How long a --refresh may take in all. Empty: CommandLineRoot::refreshDeadline.
    std::optional<std::chrono::milliseconds> refreshDeadline;
};

// The tray program, which lives in a layer above this one.
using TrayProgram = std::function<int(int argc, char** argv)>;

// The program's entry: the headless modes (--refresh, --status, --help, --version), else
// `runTray`. The headless modes need no display: --refresh and --status --follow run a
// QCoreApplication (or the caller's), --status reads the cache only. Returns the process exit status: 0 success,
// 1 failure (a service that could not be refreshed), 2 usage error; the tray's own status.
int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err, const TrayProgram& runTray,
                   const CommandLineSeams& seams = {});

}  // namespace tallyglass
