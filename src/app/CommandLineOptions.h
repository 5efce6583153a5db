#pragma once

#include "model/ProviderID.h"

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// A command line that cannot be run; what() says why, for the user.
class CommandLineUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the command line asks for.
struct CommandLineOptions {
    enum class Mode { tray, help, version, refresh, status, renderPreview };
    enum class StatusFormat { text, json, waybar };

    Mode mode = Mode::tray;
    // --refresh: the services named with --providers, in the order claude, copilot,
    // cursor, openai, each once; all four when none are named.
    std::vector<ProviderID> providers{allProviderIDs.begin(), allProviderIDs.end()};
    // --refresh --json
    bool json = false;
    // --status --format
    StatusFormat format = StatusFormat::text;

    // Parses the arguments after the program name. --help and --version win over
    // anything else; "--render-preview DIR" takes the rest of the line as its own
    // (the preview renderer reads it), and a trailing "--render-preview" counts as absent.
    // Throws CommandLineUsageError.
    static CommandLineOptions parse(std::span<const std::string_view> arguments);

    static const char* const usage;
};

}  // namespace tallyglass
