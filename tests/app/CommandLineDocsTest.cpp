// --help, the manual page and the shell completions come from one option table: the
// parser accepts every row, each document names every option and value, the bash
// completion completes as a user types, and the manual page renders cleanly.

#include "ModelTestKit.h"

#include "app/CommandLineDocs.h"
#include "app/CommandLineOptions.h"
#include "app/OptionTable.h"
#include "app/ShellCompletions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

std::string sampleValue(OptionValue value) {
    switch (value) {
    case OptionValue::directory: return "out";
    case OptionValue::file: return "snapshots.json";
    case OptionValue::none: return "";
    default: return optionValues(value).back();
    }
}

// Output of a shell command (stderr included).
std::string shell(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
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
    const auto roff = [](std::string text) {
        std::string out;
        for (const char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
        return out;
    };
    const std::size_t synopsisStart = man.find(".SH SYNOPSIS\n");
    const std::string synopsis = man.substr(synopsisStart, man.find(".SH DESCRIPTION\n") - synopsisStart);
    for (const OptionSpec& option : optionTable()) {
        SCOPED_TRACE(std::string(option.name));
        // Every mode but --help and --version has its line in the synopsis.
        if (option.refines.empty() && option.reading != OptionReading::wholeLine) {
            EXPECT_NE(synopsis.find(".B tallyglass " + roff(std::string(option.name)) + "\n"), std::string::npos);
        }
        std::vector<std::string> words;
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

        EXPECT_NE(usage.find(std::string(option.name) + (option.valueName.empty() ? "" : " ") +
                             std::string(option.valueName)),
                  std::string::npos);
        EXPECT_NE(man.find("\\fB" + roff(std::string(option.name)) + "\\fR"), std::string::npos);
        for (const std::string& script : completions) {
            EXPECT_NE(script.find(option.name.substr(2)), std::string::npos);
            for (const std::string& value : optionValues(option.value)) {
                EXPECT_NE(script.find(value), std::string::npos) << value;
            }
        }
    }
    EXPECT_NE(man.find(".TH TALLYGLASS 1 \"2026-12-16\" \"tallyglass 1.2.3\""), std::string::npos);
    for (const auto& meaning : CommandLineDocs::waybarClasses) {
        EXPECT_NE(man.find(".B " + std::string(meaning.value) + "\n"), std::string::npos);
    }
    // Every help line fits an 80-column terminal.
    std::size_t start = 0;
    while (start < usage.size()) {
        const std::size_t end = usage.find('\n', start);
        EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
        start = end + 1;
    }
}

TEST(CommandLineDocs, BashCompletesOptionsServicesListsAndFormats) {
    test::TempFolder folder;
    const auto script = folder.path() / "tallyglass.bash";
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
        const std::string command = "bash -c 'source \"$0\"; COMP_WORDS=($1); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ));"
                                    " [[ $1 == *\" \" ]] && COMP_WORDS+=(\"\") && COMP_CWORD=$((COMP_CWORD + 1));"
                                    " _tallyglass; echo \"${COMPREPLY[*]}\"' " +
                                    script.string() + " '" + row.line + "'";
        EXPECT_EQ(shell(command), std::string(row.expected) + "\n");
    }
}

TEST(CommandLineDocs, TheManualPageRendersWithoutWarnings) {
    if (shell("command -v groff").empty()) GTEST_SKIP() << "groff is not installed";
    test::TempFolder folder;
    const auto page = folder.path() / "tallyglass.1";
    std::ofstream(page) << CommandLineDocs::manPage("0.1.0", "2026-12-16");
    EXPECT_EQ(shell("LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z " + page.string()), "");
    EXPECT_NE(shell("LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou " + page.string()).find("STATUS BARS"), std::string::npos);
}

}  // namespace
}  // namespace tallyglass
