#pragma once

#include "model/AppTheme.h"
#include "model/ProviderID.h"

#include <optional>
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
    enum class Mode {
        tray,
        help,
        version,
        refresh,
        status,
        renderPreview,
        listBrowsers,
        listSources,
        importCookies,
        activity,
    };
    enum class StatusFormat { text, json, waybar };

    Mode mode = Mode::tray;
    // --refresh, --import-cookies: the services named with --providers, in the order of
    // allProviderIDs, each once. Unnamed: every service for --refresh, every web-session
    // service for --import-cookies.
    std::vector<ProviderID> providers{allProviderIDs.begin(), allProviderIDs.end()};
    // --import-cookies SOURCE
    std::string importSource;
    // --refresh --json
    bool json = false;
    // --status --format
    StatusFormat format = StatusFormat::text;
    // --status --follow
    bool follow = false;

    // --activity [--since PERIOD] [--by GROUP] [--tool TOOL] [--json | --csv]: as given,
    // each checked when read.
    struct Activity {
        enum class Format { table, json, csv };
        std::string since = "30d";
        std::string by = "day";
        std::string tool;  // empty: both tools
        Format format = Format::table;
    };
    Activity activity;

    // --render-preview DIR [--themes LIST] [--providers LIST] [--snapshot-file FILE].
    // A preview run reads its options its own way, kept for the scripts that call it:
    // each option is matched exactly, only its first occurrence counts, the program path
    // is searched like the other arguments, and names that mean nothing are skipped.
    struct Preview {
        std::string outputDirectory;
        // As given, repetitions kept; every theme / service when none is named.
        std::vector<AppTheme> themes{allAppThemes.begin(), allAppThemes.end()};
        std::vector<ProviderID> providers{allProviderIDs.begin(), allProviderIDs.end()};
        // None: draw the cached snapshots.
        std::optional<std::string> snapshotFile;
    };
    // Reads a preview run from the whole command line (program path included); none
    // unless "--render-preview" is followed by a folder. Never throws.
    static std::optional<Preview> preview(std::span<const std::string> arguments);

    // Parses the arguments after the program name, by the rows of the option table
    // (OptionTable.h). --help and --version win over anything else; "--render-preview DIR"
    // takes the rest of the line as its own (see preview()), and a trailing
    // "--render-preview" counts as absent. Throws CommandLineUsageError.
    static CommandLineOptions parse(std::span<const std::string_view> arguments);

    // The --help text, written from the option table.
    static std::string usage();
};

}  // namespace tallyglass
