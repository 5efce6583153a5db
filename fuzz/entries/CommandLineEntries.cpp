#include "EntryGroups.h"
#include "FuzzFinding.h"

#include "app/cli/CommandLineOptions.h"
#include "model/ProviderTraits.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace tallyglass::fuzz {
namespace {

using Mode = CommandLineOptions::Mode;

// The input is the argument list after the program name, NUL between arguments (the one
// byte an argument can never hold).
std::vector<std::string> argumentsOf(std::string_view bytes) {
    std::vector<std::string> arguments;
    if (bytes.empty()) return arguments;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = bytes.find('\0', start);
        arguments.emplace_back(bytes.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return arguments;
}

void checkServices(const CommandLineOptions& options) {
    // Each named service once, in the services' own order: one refresh each.
    std::vector<ProviderID> ordered;
    for (const ProviderID id : allProviderIDs) {
        if (std::ranges::find(options.providers, id) != options.providers.end()) ordered.push_back(id);
    }
    if (ordered != options.providers) throw FuzzFinding("--providers gave a repeated or unordered service list");
    if (options.mode == Mode::importCookies) {
        for (const ProviderID id : options.providers) {
            if (traits(id).signIn != SignInKind::webSession) {
                throw FuzzFinding("--import-cookies accepted a service that signs in with a token");
            }
        }
    }
}

void commandLine(std::string_view bytes) {
    const std::vector<std::string> arguments = argumentsOf(bytes);
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());

    std::vector<std::string> withProgram{"tallyglass"};
    withProgram.insert(withProgram.end(), arguments.begin(), arguments.end());
    const auto preview = CommandLineOptions::preview(withProgram);
    if (preview && (preview->themes.empty() || preview->providers.empty())) {
        throw FuzzFinding("a preview run with no theme or no service to draw");
    }

    // A usage error is the clean rejection; any other exception escapes as a finding.
    std::optional<CommandLineOptions> options;
    try {
        options = CommandLineOptions::parse(views);
    } catch (const CommandLineUsageError& error) {
        if (std::string_view(error.what()).empty()) throw FuzzFinding("a usage error without a text");
        if (preview) throw FuzzFinding("a preview run that the option parser rejects");
        return;
    }
    // The two readings agree on whether this is a preview run (--help and --version win).
    const bool helpOrVersion = options->mode == Mode::help || options->mode == Mode::version;
    if ((options->mode == Mode::renderPreview) != (preview.has_value() && !helpOrVersion)) {
        throw FuzzFinding("the option parser and the preview reading disagree about a preview run");
    }
    checkServices(*options);
}

constexpr std::array entries{
    FuzzEntry{"command-line", &commandLine},
};

}  // namespace

std::span<const FuzzEntry> commandLineEntries() { return entries; }

}  // namespace tallyglass::fuzz
