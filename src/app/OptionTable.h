#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// What an option's value is: what completions offer for it and how the manual names it.
enum class OptionValue { none, services, themes, formats, browsers, directory, file };

// One row of the command line's option table, the single source of --help, the manual
// page and the shell completions, so none of them can drift from what parse() accepts.
struct OptionSpec {
    std::string_view name;       // "--providers"
    std::string_view shortName;  // "-h"; empty when none
    std::string_view valueName;  // "LIST"; empty when the option takes no value
    OptionValue value = OptionValue::none;
    // A comma-separated list of values rather than one.
    bool isList = false;
    // The mode option this one refines ("--refresh"); empty for a mode of its own.
    std::string_view refines;
    // Sentences; the service and theme lists come from their tables.
    std::string help;
};

// Every option in --help order; an option that refines two modes appears under each.
std::vector<OptionSpec> optionTable();

// The values completions offer for a kind of value; empty for paths and none.
std::vector<std::string> optionValues(OptionValue value);

// The --status formats, in help order.
inline constexpr std::string_view statusFormatNames[] = {"text", "json", "waybar"};

}  // namespace tallyglass
