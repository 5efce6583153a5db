/*
 * Turns the words after the program name into CommandLineOptions, in two ways. preview() is the
 * renderer's lenient reading: it drops names it does not know and falls back to all themes and all
 * services. parse() is strict and throws CommandLineUsageError. It first looks for --help,
 * --version and --render-preview anywhere, then reads modes and options in any order, and only
 * then checks how they combine and fills the service list.
 */
#include "app/CommandLineOptions.h"

#include "app/CommandLineDocs.h"
#include "app/OptionTable.h"
#include "model/ProviderTraits.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace tallyglass {
namespace {

using Mode = CommandLineOptions::Mode;

// An options value with only the mode set and every other field at its default.
CommandLineOptions only(Mode mode) {
    CommandLineOptions options;
    options.mode = mode;
    return options;
}

// Splits at each comma. Every piece must name a service, or the whole list is rejected. The result
// follows allProviderIDs order, so a service listed twice or out of order appears once, in table
// order.
std::vector<ProviderID> parseProviders(std::string_view list) {
    std::vector<ProviderID> named;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        const std::optional<ProviderID> id = providerIDFromRawValue(name);
        if (!id) {
            throw CommandLineUsageError(
                "unknown service '" + std::string(name) +
                "' in --providers (use " + providerRawValueList(", ") + ", separated by commas)");
        }
        named.push_back(*id);
        // The last piece is the one with no comma after it. Otherwise the text up to and past that
        // comma is dropped.
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    std::vector<ProviderID> ordered;
    for (const ProviderID id : allProviderIDs) {
        if (std::ranges::find(named, id) != named.end()) ordered.push_back(id);
    }
    return ordered;
}

CommandLineOptions::StatusFormat parseFormat(std::string_view name) {
    using StatusFormat = CommandLineOptions::StatusFormat;
    constexpr StatusFormat formats[] = {StatusFormat::text, StatusFormat::json, StatusFormat::waybar};
    // The two arrays are paired by index, so they must stay the same length and in the same order.
    static_assert(std::size(formats) == std::size(statusFormatNames));
    for (std::size_t i = 0; i < std::size(formats); ++i) {
        if (name == statusFormatNames[i]) return formats[i];
    }
    throw CommandLineUsageError("unknown --format '" + std::string(name) + "' (use text, json or waybar)");
}

// The preview run's reading of "FLAG VALUE": the value after the first FLAG; none when the
// flag is absent or last.
std::optional<std::string> previewValue(std::string_view flag, std::span<const std::string> arguments) {
    const auto found = std::ranges::find(arguments, flag);
    // The next word is taken whatever it is, so "--render-preview --themes" gives "--themes" as
    // the value.
    if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
    return *std::next(found);
}

// previewValue split at every comma, empty pieces dropped, the others unchanged.
std::vector<std::string> previewList(std::string_view flag, std::span<const std::string> arguments) {
    std::vector<std::string> pieces;
    const std::optional<std::string> text = previewValue(flag, arguments);
    if (!text) return pieces;
    std::size_t start = 0;
    // Trace of "a,,b": the first pass pushes "a"; the second finds the comma at the start and
    // pushes nothing; the third pushes "b" and moves start past the end. A trailing comma yields
    // no empty piece.
    while (start <= text->size()) {
        const std::size_t comma = std::min(text->find(',', start), text->size());
        if (comma > start) pieces.push_back(text->substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

}  // namespace

std::optional<CommandLineOptions::Preview> CommandLineOptions::preview(std::span<const std::string> arguments) {
    std::optional<std::string> directory = previewValue("--render-preview", arguments);
    if (!directory) return std::nullopt;
    Preview preview;
    preview.outputDirectory = std::move(*directory);
    for (const std::string& name : previewList("--themes", arguments)) {
        // Unknown theme names are dropped silently. If none is left, every theme is used.
        if (const auto theme = appThemeFromRawValue(name)) preview.themes.push_back(*theme);
    }
    if (preview.themes.empty()) preview.themes.assign(allAppThemes.begin(), allAppThemes.end());
    for (const std::string& name : previewList("--providers", arguments)) {
        // Unknown service names are likewise dropped, and an empty result means every service.
        if (const auto id = providerIDFromRawValue(name)) preview.providers.push_back(*id);
    }
    if (preview.providers.empty()) preview.providers.assign(allProviderIDs.begin(), allProviderIDs.end());
    preview.snapshotFile = previewValue("--snapshot-file", arguments);
    return preview;
}

std::string CommandLineOptions::usage() { return CommandLineDocs::usage(); }

// This first pass wins over everything else, so "--bogus --help" prints help rather than a usage
// error. Help and version are found at any position.
CommandLineOptions CommandLineOptions::parse(std::span<const std::string_view> arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--help" || argument == "-h") return only(Mode::help);
        if (argument == "--version" || argument == "-v") return only(Mode::version);
        // The preview renderer's own reading: the flag needs its folder after it. Without
        // one the flag counts as absent, and the rest of the line is read as usual.
        if (argument == "--render-preview" && i + 1 < arguments.size()) return only(Mode::renderPreview);
    }
    // A trailing "--render-preview" is all that can be left of the flag here.
    if (!arguments.empty() && arguments.back() == "--render-preview") arguments = arguments.first(arguments.size() - 1);

    CommandLineOptions options;
    std::optional<std::string_view> providersList;
    std::optional<std::string_view> formatName;

    const auto setMode = [&](Mode mode) {
        // tray is the starting mode. Repeating the same mode is allowed, but a second, different
        // mode throws.
        if (options.mode != Mode::tray && options.mode != mode) {
            throw CommandLineUsageError(
                "choose one of --refresh, --status, --list-browsers, --list-sources and --import-cookies");
        }
        options.mode = mode;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // "--name value" or "--name=value".
        const auto valueOf = [&](std::string_view name) -> std::optional<std::string_view> {
            if (argument == name) {
                if (i + 1 >= arguments.size()) {
                    throw CommandLineUsageError(std::string(name) + " needs a value");
                }
                return arguments[++i];
            }
            if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
                return argument.substr(name.size() + 1);
            }
            return std::nullopt;
        };

        if (argument == "--refresh") {
            setMode(Mode::refresh);
        } else if (argument == "--status") {
            setMode(Mode::status);
        } else if (argument == "--list-browsers") {
            setMode(Mode::listBrowsers);
        } else if (argument == "--list-sources") {
            setMode(Mode::listSources);
        } else if (const auto source = valueOf("--import-cookies")) {
            setMode(Mode::importCookies);
            options.importSource = *source;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--follow") {
            options.follow = true;
        } else if (const auto list = valueOf("--providers")) {
            providersList = *list;
        } else if (const auto format = valueOf("--format")) {
            formatName = *format;
        } else if (argument.starts_with("-")) {
            throw CommandLineUsageError("unknown option '" + std::string(argument) + "'");
        } else {
            throw CommandLineUsageError("unexpected argument '" + std::string(argument) + "'");
        }
    }

    // The combinations are checked only after every word is read, so "--providers x --refresh" is
    // accepted in that order.
    const bool takesProviders = options.mode == Mode::refresh || options.mode == Mode::importCookies;
    if (providersList && !takesProviders) {
        throw CommandLineUsageError("--providers only applies to --refresh and --import-cookies");
    }
    if (options.json && options.mode != Mode::refresh) {
        throw CommandLineUsageError("--json only applies to --refresh (try --status --format json)");
    }
    if (options.mode != Mode::status && (formatName || options.follow)) {
        // When both --format and --follow are misplaced, the message names --format.
        throw CommandLineUsageError(formatName ? "--format only applies to --status"
                                               : "--follow only applies to --status");
    }
    if (options.mode == Mode::importCookies) {
        // --import-cookies starts from every service that signs in with a web session. A
        // --providers list then replaces that default.
        options.providers.clear();
        for (const ProviderTraits& row : allProviderTraits()) {
            if (row.signIn == SignInKind::webSession) options.providers.push_back(row.id);
        }
    }
    if (providersList) options.providers = parseProviders(*providersList);
    if (options.mode == Mode::importCookies) {
        // Checked after the list is applied, so a token service named in --providers is rejected
        // rather than skipped.
        for (const ProviderID id : options.providers) {
            if (traits(id).signIn != SignInKind::webSession) {
                throw CommandLineUsageError(std::string(displayName(id)) +
                                            " signs in with a token, not a browser session (use " +
                                            providerRawValueList(", ", SignInKind::webSession) + ")");
            }
        }
    }
    // The format name is read last, so an unknown format throws only once the other checks have
    // passed.
    if (formatName) options.format = parseFormat(*formatName);
    return options;
}

}  // namespace tallyglass
