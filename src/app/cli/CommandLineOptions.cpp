#include "app/cli/CommandLineOptions.h"

#include "app/cli/CommandLineDocs.h"
#include "app/cli/OptionTable.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

namespace tallyglass {
namespace {

using Mode = CommandLineOptions::Mode;

CommandLineOptions only(Mode mode) {
    CommandLineOptions options;
    options.mode = mode;
    return options;
}

// "a, b and c"
std::string listed(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

bool spelledAs(const OptionSpec& row, std::string_view argument) {
    return argument == row.name || (!row.shortName.empty() && argument == row.shortName);
}

// The mode a row selects, or the one it refines.
Mode modeOf(const OptionSpec& row, const std::vector<OptionSpec>& table) {
    if (row.refines.empty()) return row.mode;
    const auto mode = std::ranges::find_if(
        table, [&](const OptionSpec& other) { return other.refines.empty() && other.name == row.refines; });
    return mode != table.end() ? mode->mode : Mode::tray;
}

// The ordinary row an argument names, and the value it carries after an '='.
const OptionSpec* ordinaryRow(std::string_view argument, const std::vector<OptionSpec>& table,
                              std::optional<std::string_view>& attached) {
    for (const OptionSpec& row : table) {
        if (row.reading != OptionReading::ordinary) continue;
        if (spelledAs(row, argument)) return &row;
        const std::string_view name = row.name;
        if (row.takesValue() && argument.size() > name.size() && argument.starts_with(name) &&
            argument[name.size()] == '=') {
            attached = argument.substr(name.size() + 1);
            return &row;
        }
    }
    return nullptr;
}

// The mode of the first option that takes the whole line: --help or --version wherever
// it stands, or the preview flag with its folder after it. Without one the preview flag
// counts as absent, and the rest of the line is read as usual.
std::optional<Mode> modeTakingTheLine(std::span<const std::string_view> arguments,
                                      const std::vector<OptionSpec>& table) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        for (const OptionSpec& row : table) {
            if (!row.refines.empty()) continue;
            if (row.reading == OptionReading::wholeLine && spelledAs(row, arguments[i])) return row.mode;
            if (row.reading == OptionReading::preview && arguments[i] == row.name && i + 1 < arguments.size()) {
                return row.mode;
            }
        }
    }
    return std::nullopt;
}

// The preview run's reading of "FLAG VALUE": the value after the first FLAG; none when the
// flag is absent or last.
std::optional<std::string_view> previewValue(std::string_view flag, std::span<const std::string> arguments) {
    const auto found = std::ranges::find(arguments, flag);
    if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
    return *std::next(found);
}

}  // namespace

std::optional<CommandLineOptions::Preview> CommandLineOptions::preview(std::span<const std::string> arguments) {
    Preview preview;
    bool requested = false;
    for (const OptionSpec& row : optionTable()) {
        if (row.reading != OptionReading::preview) continue;
        const std::optional<std::string_view> value = previewValue(row.name, arguments);
        if (!value) continue;
        requested = requested || row.refines.empty();
        row.applyToPreview(preview, *value);
    }
    if (!requested) return std::nullopt;
    return preview;
}

std::string CommandLineOptions::usage() { return CommandLineDocs::usage(); }

CommandLineOptions CommandLineOptions::parse(std::span<const std::string_view> arguments) {
    const std::vector<OptionSpec> table = optionTable();
    if (const std::optional<Mode> mode = modeTakingTheLine(arguments, table)) return only(*mode);
    // A trailing preview flag is all that can be left of one here.
    for (const OptionSpec& row : table) {
        if (row.reading == OptionReading::preview && row.refines.empty() && !arguments.empty() &&
            arguments.back() == row.name) {
            arguments = arguments.first(arguments.size() - 1);
        }
    }

    CommandLineOptions options;
    // The last value given to each option (empty for one that takes none), by name.
    std::map<std::string_view, std::string_view> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        std::optional<std::string_view> value;
        const OptionSpec* row = ordinaryRow(argument, table, value);
        if (row == nullptr) {
            throw CommandLineUsageError((argument.starts_with("-") ? "unknown option '" : "unexpected argument '") +
                                        std::string(argument) + "'");
        }
        if (row->takesValue() && !value) {
            if (i + 1 >= arguments.size()) throw CommandLineUsageError(std::string(row->name) + " needs a value");
            value = arguments[++i];
        }
        if (row->refines.empty()) {
            if (options.mode != Mode::tray && options.mode != row->mode) {
                std::vector<std::string_view> modes;
                for (const OptionSpec& mode : table) {
                    if (mode.reading == OptionReading::ordinary && mode.refines.empty()) modes.push_back(mode.name);
                }
                throw CommandLineUsageError("choose one of " + listed(modes));
            }
            options.mode = row->mode;
        }
        given[row->name] = value.value_or("");
    }

    // An option that refines a mode is taken only with one of its modes.
    for (const OptionSpec& row : table) {
        if (row.reading != OptionReading::ordinary || row.refines.empty() || !given.contains(row.name)) continue;
        std::vector<std::string_view> modes;
        bool applies = false;
        for (const OptionSpec& other : table) {
            if (other.reading != OptionReading::ordinary || other.name != row.name) continue;
            modes.push_back(other.refines);
            applies = applies || modeOf(other, table) == options.mode;
        }
        if (!applies) {
            throw CommandLineUsageError(std::string(row.name) + " only applies to " + listed(modes) +
                                        std::string(row.elsewhere));
        }
    }
    // The rows of the chosen mode, in table order: the mode's own defaults first.
    for (const OptionSpec& row : table) {
        const auto value = given.find(row.name);
        if (row.reading == OptionReading::ordinary && row.apply != nullptr && value != given.end() &&
            modeOf(row, table) == options.mode) {
            row.apply(options, value->second);
        }
    }
    return options;
}

}  // namespace tallyglass
