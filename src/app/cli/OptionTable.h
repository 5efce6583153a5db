#pragma once

#include "app/cli/CommandLineOptions.h"

#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// What an option's value is: what completions offer for it and how the manual names it.
enum class OptionValue {
    none,
    services,
    themes,
    formats,
    browsers,
    directory,
    file,
    activityPeriods,
    activityGroups,
    activityTools
};

// How the parser reads an option (CommandLineOptions::parse and ::preview).
enum class OptionReading {
    // "--name", "--name VALUE" or "--name=VALUE"; one mode per line; a refinement only with
    // its mode; the last value counts.
    ordinary,
    // Wins over anything else on the line, wherever it stands (--help, --version).
    wholeLine,
    // The preview run's own reading: exact "--name VALUE" only, the first occurrence counts,
    // names that mean nothing are skipped. Its mode takes the line when followed by a value.
    preview,
};

// One row of the command line's option table, the single source of the parser, --help,
// the manual page and the shell completions, so none of them can drift from the others.
struct OptionSpec {
    std::string_view name{};       // "--providers"
    std::string_view shortName{};  // "-h"; empty when none
    std::string_view valueName{};  // "LIST"; empty when the option takes no value
    OptionValue value = OptionValue::none;
    // A comma-separated list of values rather than one.
    bool isList = false;
    // The mode option this one refines ("--refresh"); empty for a mode of its own.
    std::string_view refines{};
    // Sentences; the service and theme lists come from their tables.
    std::string help{};

    OptionReading reading = OptionReading::ordinary;
    // The mode a mode option selects.
    CommandLineOptions::Mode mode = CommandLineOptions::Mode::tray;
    // What the option does with its value (empty for one that takes none), in table order
    // once the line is read: a mode before its refinements. Null when selecting the mode
    // is all it does. Throws CommandLineUsageError for a value that means nothing.
    void (*apply)(CommandLineOptions& options, std::string_view value) = nullptr;
    // The same for an option of the preview reading.
    void (*applyToPreview)(CommandLineOptions::Preview& preview, std::string_view value) = nullptr;
    // Added to the complaint when the option is given without its mode.
    std::string_view elsewhere{};

    bool takesValue() const { return !valueName.empty(); }
};

// Every option in --help order; an option that refines two modes appears under each.
std::vector<OptionSpec> optionTable();

// The values completions offer for a kind of value; empty for paths and none.
std::vector<std::string> optionValues(OptionValue value);

// The --status formats, in help order.
inline constexpr std::string_view statusFormatNames[] = {"text", "json", "waybar"};

}  // namespace tallyglass
