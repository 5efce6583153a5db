// The option table is the command line's grammar, and --help, the manual page and the
// shell completions are written from it: every row is read as its reading says, in each of
// its spellings, the complaints name the options as the rows do, each document names every
// option and value, the bash completion completes as a user types, and the manual page
// renders cleanly.

#include "ModelTestKit.h"

#include "app/cli/CommandLineDocs.h"
#include "app/cli/CommandLineOptions.h"
#include "app/cli/OptionTable.h"
#include "app/cli/ShellCompletions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

// A value the option takes that is not its default: the last of the values it offers.
std::string sampleValue(OptionValue value) {
    // Directory and file options list no values to choose from, so they get a fixed name. `none`
    // gives an empty string, which callers append only when the row takes a value. Every other
    // kind uses the last entry of `optionValues`, so that list must not be empty for it.
    switch (value) {
        case OptionValue::directory: return "out";
        case OptionValue::file: return "snapshots.json";
        case OptionValue::none: return "";
        default: return optionValues(value).back();
    }
}

using Words = std::vector<std::string>;

// The views borrow from `words`, which stays alive for the whole call, so the parser never sees a
// dangling argument.
CommandLineOptions parse(const Words& words) {
    const std::vector<std::string_view> arguments(words.begin(), words.end());
    return CommandLineOptions::parse(arguments);
}

// Everything parse() fills in, to compare two readings.
std::string shown(const CommandLineOptions& options) {
    // Every parsed field goes into one string, so two readings compare with a single `EXPECT_EQ`
    // and a mismatch prints both in full. Enums are printed as their integer values.
    std::string text = "mode " + std::to_string(int(options.mode)) + ", providers";
    for (const ProviderID id : options.providers) text += " " + std::string(rawValue(id));
    return text + ", source " + options.importSource + ", json " + std::to_string(options.json) + ", format " +
           std::to_string(int(options.format)) + ", follow " + std::to_string(options.follow) + ", activity " +
           options.activity.since + " " + options.activity.by + " " + options.activity.tool + " " +
           std::to_string(int(options.activity.format));
}

// An absent preview prints as "none", so a test can assert that no preview was found with a plain
// string comparison. A missing snapshot file prints as "none" too.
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
    // Only top-level rows (empty `refines`) are candidates. A top-level row asks for an empty
    // name, which no mode has, so it falls through to an empty prefix.
    for (const OptionSpec& mode : table) {
        if (mode.refines.empty() && mode.name == row.refines) {
            Words words{std::string(mode.name)};
            if (mode.takesValue()) words.push_back(sampleValue(mode.value));
            return words;
        }
    }
    return {};
}

// Each row is checked through a command line built from it: `before` is the mode it refines, and
// `with` adds the row's own name and sample value.
TEST(CommandLineDocs, EveryRowIsReadAsItsReadingSays) {
    const std::vector<OptionSpec> table = optionTable();
    for (const OptionSpec& row : table) {
        // Names the row in every failure message, since the loop covers the whole table.
        SCOPED_TRACE(std::string(row.name) + " " + std::string(row.refines));
        const std::string value = sampleValue(row.value);
        const std::string name(row.name);
        Words before = modeWords(row, table);
        Words with = before;
        with.push_back(name);
        if (row.takesValue()) with.push_back(value);

        // Completions offer a value exactly where the parser takes one.
        EXPECT_EQ(row.takesValue(), row.value != OptionValue::none);
        // Rows read as preview are exactly those with a preview applier, and only ordinary rows
        // may carry a plain `apply`.
        EXPECT_EQ(row.applyToPreview != nullptr, row.reading == OptionReading::preview);
        EXPECT_TRUE(row.apply == nullptr || row.reading == OptionReading::ordinary);

        switch (row.reading) {
            case OptionReading::wholeLine:
                // Wherever it stands, whatever else the line holds.
                EXPECT_EQ(parse({"--status", "--bogus", name}).mode, row.mode);
                if (!row.shortName.empty()) {
                    // The short spelling must win even after a stray positional word.
                    EXPECT_EQ(parse({"stray", std::string(row.shortName)}).mode, row.mode);
                }
                break;
            case OptionReading::ordinary: {
                const CommandLineOptions options = parse(with);
                // A top-level ordinary row sets its own mode, while a refining row keeps the mode
                // of the words before it.
                EXPECT_EQ(options.mode, row.refines.empty() ? row.mode : parse(before).mode);
                // The option does something of its own.
                if (!row.refines.empty()) {
                    // A refining row that changed no field would print the same reading as its
                    // mode alone.
                    EXPECT_NE(shown(options), shown(parse(before)));
                }
                if (row.takesValue()) {
                    Words attached = before;
                    // The attached spelling `--name=value` must read exactly like the separate
                    // one.
                    attached.push_back(name + "=" + value);
                    EXPECT_EQ(shown(parse(attached)), shown(options));
                    // The last value counts: an earlier one that means nothing is never read.
                    Words twice = before;
                    // For example, "--format nonsense --format <last value>" must parse like
                    // "--format <last value>": the invalid first value is overwritten before
                    // anything checks it.
                    for (const std::string& word : {name, std::string("nonsense"), name, value}) twice.push_back(word);
                    EXPECT_EQ(shown(parse(twice)), shown(options));
                }
                break;
            }
            case OptionReading::preview: {
                // `preview()` takes the whole line including the program name, while `parse` takes
                // only the arguments after it. Without a folder after the name there is no preview
                // at all.
                if (row.refines.empty()) {
                    // The preview run itself: its folder must follow.
                    EXPECT_EQ(shown(CommandLineOptions::preview(Words{"tallyglass", name})), "none");
                    EXPECT_EQ(CommandLineOptions::preview(Words{"tallyglass", name, value})->outputDirectory, value);
                    EXPECT_EQ(parse({name, value}).mode, row.mode);
                    break;
                }
                // A preview run with a folder, to which each refining preview option is added and
                // compared against the bare run.
                const Words start{"tallyglass", "--render-preview", "drawn"};
                Words line = start;
                line.push_back(name);
                line.push_back(value);
                const std::optional<CommandLineOptions::Preview> preview = CommandLineOptions::preview(line);
                ASSERT_TRUE(preview);
                EXPECT_NE(shown(preview), shown(CommandLineOptions::preview(start)));
                // The program name is dropped before `parse`, which still reads the line as a
                // preview run.
                EXPECT_EQ(parse(Words(line.begin() + 1, line.end())).mode, CommandLineOptions::Mode::renderPreview);
                // Outside a preview run the preview's own options are not options at all.
                EXPECT_THROW(parse({"--status", name, value}), CommandLineUsageError);
                break;
            }
        }
    }
}

// Each row pairs a rejected line with the exact text of its complaint.
TEST(CommandLineDocs, ComplaintsNameTheOptionsAsTheRowsDo) {
    struct Row {
        Words arguments;
        std::string complaint;
    };
    const Row rows[] = {
        {{"--refresh", "--list-sources"},
         "choose one of --refresh, --status, --list-browsers, --list-sources, --import-cookies and --activity"},
        {{"--import-cookies", "firefox", "--status"},
         "choose one of --refresh, --status, --list-browsers, --list-sources, --import-cookies and --activity"},
        {{"--status", "--providers", "claude"}, "--providers only applies to --refresh and --import-cookies"},
        {{"--json"}, "--json only applies to --refresh and --activity (try --status --format json)"},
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
    // Acceptance is recorded as a failure, and a mismatched message names the offending line. Any
    // exception other than `CommandLineUsageError` escapes and fails the test.
    for (const Row& row : rows) {
        try {
            parse(row.arguments);
            ADD_FAILURE() << ::testing::PrintToString(row.arguments) << " was accepted";
        } catch (const CommandLineUsageError& error) {
            EXPECT_EQ(error.what(), row.complaint) << ::testing::PrintToString(row.arguments);
        }
    }
}

// Output of a shell command (stderr included).
std::string shell(const std::string& command) {
    std::string output;
    // The command runs through the shell, and stderr is folded in so warnings appear in the
    // compared output.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    // Returns a marker string rather than failing here, so the comparing expectation shows the
    // problem.
    if (pipe == nullptr) return "popen failed";
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    ::pclose(pipe);
    return output;
}

TEST(CommandLineDocs, TheParserAcceptsEveryRowAndEveryDocumentNamesIt) {
    const std::string usage = CommandLineDocs::usage();
    const std::string man = CommandLineDocs::manPage("1.2.3", "2026-12-16");
    const std::string completions[] = {ShellCompletions::bash(), ShellCompletions::zsh(), ShellCompletions::fish()};
    // Escapes every hyphen the way the manual page writes it, so "--status" becomes "\-\-status".
    const auto roff = [](std::string text) {
        std::string out;
        for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    const std::size_t synopsisStart = man.find(".SH SYNOPSIS\n");
    // The synopsis runs from its section header up to the DESCRIPTION header.
    const std::string synopsis = man.substr(synopsisStart, man.find(".SH DESCRIPTION\n") - synopsisStart);
    for (const OptionSpec& option : optionTable()) {
        SCOPED_TRACE(std::string(option.name));
        // Every mode but --help and --version has its line in the synopsis.
        if (option.refines.empty() && option.reading != OptionReading::wholeLine) {
            // Every top-level mode that is not read as a whole line must have its own ".B
            // tallyglass <mode>" line.
            EXPECT_NE(synopsis.find(".B tallyglass " + roff(std::string(option.name)) + "\n"), std::string::npos);
        }
        std::vector<std::string> words;
        // Builds the smallest valid line for the option: its mode (with that mode's value if it
        // takes one), then the option and its own sample value.
        if (!option.refines.empty()) {
            // The mode it refines, with that mode's own value when it takes one.
            words.emplace_back(option.refines);
            for (const OptionSpec& mode : optionTable()) {
                if (mode.name == option.refines && mode.refines.empty() && mode.value != OptionValue::none) {
                    words.push_back(sampleValue(mode.value));
                }
            }
        }
        words.emplace_back(option.name);
        if (option.value != OptionValue::none) words.push_back(sampleValue(option.value));
        const std::vector<std::string_view> arguments(words.begin(), words.end());
        EXPECT_NO_THROW(CommandLineOptions::parse(arguments));

        // `--help` must show the name, followed by a space and the value name when the option has
        // one.
        EXPECT_NE(usage.find(std::string(option.name) + (option.valueName.empty() ? "" : " ") +
                             std::string(option.valueName)),
                  std::string::npos);
        // The manual page must set each option in bold with `\fB…\fR`.
        EXPECT_NE(man.find("\\fB" + roff(std::string(option.name)) + "\\fR"), std::string::npos);
        for (const std::string& script : completions) {
            // The leading two dashes are dropped, so the check matches however a script prefixes
            // its option words.
            EXPECT_NE(script.find(option.name.substr(2)), std::string::npos);
            for (const std::string& value : optionValues(option.value)) {
                EXPECT_NE(script.find(value), std::string::npos) << value;
            }
        }
    }
    // The title line carries the name in capitals, section 1, and the date and version handed to
    // `manPage`.
    EXPECT_NE(man.find(".TH TALLYGLASS 1 \"2026-12-16\" \"tallyglass 1.2.3\""), std::string::npos);
    // Every waybar class must have its own bold line in the manual page.
    for (const auto& meaning : CommandLineDocs::waybarClasses) {
        EXPECT_NE(man.find(".B " + std::string(meaning.value) + "\n"), std::string::npos);
    }
    // Every help line fits an 80-column terminal.
    std::size_t start = 0;
    while (start < usage.size()) {
        const std::size_t end = usage.find('\n', start);
        // Measures each line without its newline; at most 79 characters keeps the text off the
        // last column.
        EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
        start = end + 1;
    }
}

TEST(CommandLineDocs, BashCompletesOptionsServicesListsAndFormats) {
    test::TempFolder folder;
    const auto script = folder.path() / "tallyglass.bash";
    // The script is written to a file so that bash can source it.
    std::ofstream(script) << ShellCompletions::bash();
    struct Row {
        const char* line;  // the words typed so far; the last one is being completed
        const char* expected;
    };
    const Row rows[] = {
        {"tallyglass --st", "--status"},
        {"tallyglass --status --fo", "--format --follow"},
        {"tallyglass --status --format w", "waybar"},
        {"tallyglass --refresh --providers cu", "cursor"},
        {"tallyglass --refresh --providers claude,c", "claude,copilot claude,cursor"},
        {"tallyglass --refresh --providers cursor,claude,", "cursor,claude,copilot cursor,claude,openai"},
        {"tallyglass --render-preview out --themes gr", "graphite"},
        // As bash splits "--format=j" at the '='.
        {"tallyglass --status --format = j", "json"},
        {"tallyglass --status --format =", "text json waybar"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // The script path arrives as `$0` and the typed line as `$1`, which is split into
        // `COMP_WORDS` with `COMP_CWORD` on the last word. A trailing space starts a new empty
        // word, as pressing space would. The completion function is then run and its replies are
        // printed joined by spaces.
        const std::string command =
            "bash -c 'source \"$0\"; COMP_WORDS=($1); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ));"
            " [[ $1 == *\" \" ]] && COMP_WORDS+=(\"\") && COMP_CWORD=$((COMP_CWORD + 1));"
            " _tallyglass; echo \"${COMPREPLY[*]}\"' " +
            script.string() + " '" + row.line + "'";
        // `echo` adds the final newline.
        EXPECT_EQ(shell(command), std::string(row.expected) + "\n");
    }
}

TEST(CommandLineDocs, TheManualPageRendersWithoutWarnings) {
    // `command -v` prints nothing when groff is missing, so the test is skipped.
    if (shell("command -v groff").empty()) GTEST_SKIP() << "groff is not installed";
    test::TempFolder folder;
    const auto page = folder.path() / "tallyglass.1";
    std::ofstream(page) << CommandLineDocs::manPage("0.1.0", "2026-12-16");
    // `-ww` turns on every warning and `-z` discards the rendered page, so any output left is a
    // warning.
    EXPECT_EQ(shell("LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z " + page.string()), "");
    // `-P-cbou` tells the output driver to drop bold, underline and overstrike markup, leaving
    // plain text in which the heading can be found.
    EXPECT_NE(shell("LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou " + page.string()).find("STATUS BARS"),
              std::string::npos);
}

}  // namespace
}  // namespace tallyglass
