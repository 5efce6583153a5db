// The command line of the real program, with every service's origin moved to one
// loopback server: a test starts several of these at once to see what concurrent
// --refresh runs do to the shared settings. Settings and cookies come from the usual
// XDG folders, which the test points at its own.
//
//     refresh_runner http://127.0.0.1:PORT --refresh --providers cursor

#include "app/cli/CommandLine.h"
#include "auth/CookieStore.h"
#include "auth/tools/ToolEnvironment.h"
#include "model/Date.h"
#include "providers/ProviderTable.h"

#include <iostream>

int main(int argc, char** argv) {
    using namespace tallyglass;
    if (argc < 2) {
        std::cerr << "usage: refresh_runner ORIGIN ARGUMENTS...\n";
        return 2;
    }
    const std::string origin = argv[1];
    // The program's own name stays first; the origin is not one of its arguments.
    argv[1] = argv[0];
    CommandLineSeams seams;
    seams.makeProviders = [&](std::shared_ptr<HTTPSession> session) {
        return makeProviderTable(std::move(session), ProviderOrigins::allAt(origin));
    };
    // The tools' sign-ins of the machine running the test are none of its business.
    seams.tools = [] {
        ToolEnvironment environment;
        environment.home = CookieStore::defaultCookiesFile().parent_path();
        environment.variable = [](const std::string&) { return std::optional<std::string>(); };
        environment.keyring = [](const std::string&, const std::string&) { return KeyringAnswer{}; };
        environment.now = [] { return Date::now(); };
        return environment;
    };
    return runCommandLine(
        argc - 1, argv + 1, std::cout, std::cerr, [](int, char**) { return 2; }, seams);
}
