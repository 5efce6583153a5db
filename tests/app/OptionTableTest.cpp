// The option table is the command line's grammar: every row is read as its reading says,
// in each of its spellings, and the complaints name the options as the rows do.

#include "app/CommandLineOptions.h"
#include "app/OptionTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

using Words = std::vector<std::string>;

// A value the option takes that is not its default: the last of the values it offers.
std::string sampleValue(OptionValue value) {
    switch (value) {
    case OptionValue::directory: return "out";
    case OptionValue::file: return "snapshots.json";
    case OptionValue::none: return "";
    default: return optionValues(value).back();
    }
}

CommandLineOptions parse(const Words& words) {
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    return CommandLineOptions::parse(arguments);
}

// Everything parse() fills in, to compare two readings.
std::string shown(const CommandLineOptions& options) {
    std::string text = "mode " + std::to_string(int(options.mode)) + ", providers";
    for (const ProviderID id : options.providers) text += " " + std::string(rawValue(id));
    return text + ", source " + options.importSource + ", json " + std::to_string(options.json) + ", format " +
           std::to_string(int(options.format)) + ", follow " + std::to_string(options.follow);
}

std::string shown(const std::optional<CommandLineOptions::Preview>& preview) {
    if (!preview) return "none";
    std::string text = "into " + preview->outputDirectory + ", themes";
    for (const AppTheme theme : preview->themes) text += " " + std::string(rawValue(theme));
    text += ", providers";
    for (const ProviderID id : preview->providers) text += " " + std::string(rawValue(id));
    return text + ", file " + preview->snapshotFile.value_or("none");
}

// The mode a row refines, given as a user would: with its own value when it takes one.
Words modeWords(const OptionSpec& row, const std::vector<OptionSpec>& table) {
    for (const OptionSpec& mode : table) {
        if (mode.refines.empty() && mode.name == row.refines) {
            Words words{std::string(mode.name)};
            if (mode.takesValue()) words.push_back(sampleValue(mode.value));
            return words;
        }
    }
    return {};
}

TEST(OptionTable, EveryRowIsReadAsItsReadingSays) {
    const std::vector<OptionSpec> table = optionTable();
    for (const OptionSpec& row : table) {
        SCOPED_TRACE(std::string(row.name) + " " + std::string(row.refines));
        const std::string value = sampleValue(row.value);
        const std::string name(row.name);
        Words before = modeWords(row, table);
        Words with = before;
        with.push_back(name);
        if (row.takesValue()) with.push_back(value);

        // Completions offer a value exactly where the parser takes one.
        EXPECT_EQ(row.takesValue(), row.value != OptionValue::none);
        EXPECT_EQ(row.applyToPreview != nullptr, row.reading == OptionReading::preview);
        EXPECT_TRUE(row.apply == nullptr || row.reading == OptionReading::ordinary);

        switch (row.reading) {
        case OptionReading::wholeLine:
            // Wherever it stands, whatever else the line holds.
            EXPECT_EQ(parse({"--status", "--bogus", name}).mode, row.mode);
            if (!row.shortName.empty()) {
                EXPECT_EQ(parse({"stray", std::string(row.shortName)}).mode, row.mode);
            }
            break;
        case OptionReading::ordinary: {
            const CommandLineOptions options = parse(with);
            EXPECT_EQ(options.mode, row.refines.empty() ? row.mode : parse(before).mode);
            // The option does something of its own.
            if (!row.refines.empty()) {
                EXPECT_NE(shown(options), shown(parse(before)));
            }
            if (row.takesValue()) {
                Words attached = before;
                attached.push_back(name + "=" + value);
                EXPECT_EQ(shown(parse(attached)), shown(options));
                // The last value counts: an earlier one that means nothing is never read.
                Words twice = before;
                for (const std::string& word : {name, std::string("nonsense"), name, value}) twice.push_back(word);
                EXPECT_EQ(shown(parse(twice)), shown(options));
            }
            break;
        }
        case OptionReading::preview: {
            if (row.refines.empty()) {
                // The preview run itself: its folder must follow.
                EXPECT_EQ(shown(CommandLineOptions::preview(Words{"tallyglass", name})), "none");
                EXPECT_EQ(CommandLineOptions::preview(Words{"tallyglass", name, value})->outputDirectory, value);
                EXPECT_EQ(parse({name, value}).mode, row.mode);
                break;
            }
            const Words start{"tallyglass", "--render-preview", "drawn"};
            Words line = start;
            line.push_back(name);
            line.push_back(value);
            const std::optional<CommandLineOptions::Preview> preview = CommandLineOptions::preview(line);
            ASSERT_TRUE(preview);
            EXPECT_NE(shown(preview), shown(CommandLineOptions::preview(start)));
            EXPECT_EQ(parse(Words(line.begin() + 1, line.end())).mode, CommandLineOptions::Mode::renderPreview);
            // Outside a preview run the preview's own options are not options at all.
            EXPECT_THROW(parse({"--status", name, value}), CommandLineUsageError);
            break;
        }
        }
    }
}

TEST(OptionTable, ComplaintsNameTheOptionsAsTheRowsDo) {
    struct Row {
        Words arguments;
        std::string complaint;
    };
    const Row rows[] = {
        {{"--refresh", "--list-sources"},
         "choose one of --refresh, --status, --list-browsers, --list-sources and --import-cookies"},
        {{"--import-cookies", "firefox", "--status"},
         "choose one of --refresh, --status, --list-browsers, --list-sources and --import-cookies"},
        {{"--status", "--providers", "claude"}, "--providers only applies to --refresh and --import-cookies"},
        {{"--json"}, "--json only applies to --refresh (try --status --format json)"},
        {{"--refresh", "--follow", "--format", "xml"}, "--format only applies to --status"},
        // Complaints about options come before those about their values, in table order.
        {{"--status", "--format=xml", "--providers", "gemini", "--json"},
         "--providers only applies to --refresh and --import-cookies"},
        {{"--status", "--format"}, "--format needs a value"},
        {{"--status", "--format=xml"}, "unknown --format 'xml' (use text, json or waybar)"},
        {{"--refresh", "--providers=claude,,cursor"},
         "unknown service '' in --providers (use claude, copilot, cursor, openai, separated by commas)"},
        {{"--import-cookies=firefox", "--providers=cursor,copilot"},
         "Copilot signs in with a token, not a browser session (use claude, cursor, openai)"},
        {{"--status", "--themes", "aurora"}, "unknown option '--themes'"},
        {{"--help=x"}, "unknown option '--help=x'"},
        {{"--status=1"}, "unknown option '--status=1'"},
        {{"--status", "text"}, "unexpected argument 'text'"},
    };
    for (const Row& row : rows) {
        try {
            parse(row.arguments);
            ADD_FAILURE() << ::testing::PrintToString(row.arguments) << " was accepted";
        } catch (const CommandLineUsageError& error) {
            EXPECT_EQ(error.what(), row.complaint) << ::testing::PrintToString(row.arguments);
        }
    }
}

}  // namespace
}  // namespace tallyglass
