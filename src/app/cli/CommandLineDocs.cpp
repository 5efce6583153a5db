/*
 * Builds the --help text and the manual page from the rows of optionTable(), so both list the same
 * options in the same order and share the summary and exit-status sentences. usage() lays each row
 * out in two columns: the option on the left, its help word-wrapped on the right. manPage() writes
 * roff markup, passing every piece of row text through roff(), and adds a synopsis with one line
 * per mode followed by its refining options in brackets. Neither function keeps state; each call
 * reads the table again.
 */
#include "app/cli/CommandLineDocs.h"

#include "app/cli/OptionTable.h"

#include <sstream>
#include <vector>

namespace tallyglass::CommandLineDocs {
namespace {

constexpr std::string_view summary =
    "Shows how much of your AI coding-service allowances (Claude, ChatGPT/Codex, Cursor, GitHub Copilot) "
    "you have used. Without options it starts the tray program.";
constexpr std::string_view exitStatus =
    "Exit status: 0 on success, 1 when a service could not be refreshed (for --import-cookies: when no "
    "service got a session, or the source cannot be read), 2 for a usage error.";

// Splits at single spaces and drops empty pieces, so a run of spaces makes no empty word. Example
// "a  b": the space at 1 gives "a", the space at 2 gives nothing, and the end at 4 gives "b".
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t space = std::min(text.find(' ', start), text.size());
        if (space > start) result.push_back(text.substr(start, space - start));
        start = space + 1;
    }
    return result;
}

// `text` in lines of at most `width` columns, each but the first indented by `indent`.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t firstColumn, std::size_t width = 78) {
    std::string out;
    std::size_t column = firstColumn;
    bool lineEmpty = true;
    for (const std::string_view word : words(text)) {
        // A space plus the word must fit within width, else the line breaks first. Example: at
        // column 70 with width 78, a 10-letter word would need 81 columns, so it starts a new line
        // at the indent. Because a break needs a non-empty line, a word longer than width sits
        // alone on its line instead of looping.
        if (!lineEmpty && column + 1 + word.size() > width) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out;
}

std::string optionHeading(const OptionSpec& option) {
    std::string heading;
    if (!option.shortName.empty()) heading = std::string(option.shortName) + ", ";
    heading += option.name;
    if (!option.valueName.empty()) heading += " " + std::string(option.valueName);
    return heading;
}

// Text as man(7) shows it literally: backslashes and hyphens escaped, and a line never
// starting with a control character.
std::string roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Each backslash becomes \e so roff prints it instead of starting an escape, and each
        // hyphen becomes \- so it is printed as a minus.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // \& is zero-width, so a leading dot or apostrophe is no longer read as a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string roffHeading(const OptionSpec& option) {
    std::string heading;
    if (!option.shortName.empty()) heading = "\\fB" + roff(option.shortName) + "\\fR, ";
    heading += "\\fB" + roff(option.name) + "\\fR";
    if (!option.valueName.empty()) heading += " \\fI" + roff(option.valueName) + "\\fR";
    return heading;
}

// One line per mode with the options that refine it; --help and --version go without
// saying.
std::string synopsis() {
    const std::vector<OptionSpec> table = optionTable();
    std::string text = ".B tallyglass\n";
    for (const OptionSpec& mode : table) {
        // Rows that refine another or take the whole line get no line of their own;
        // --render-preview, read as a preview, still gets one.
        if (!mode.refines.empty() || mode.reading == OptionReading::wholeLine) continue;
        text += ".br\n.B tallyglass " + roff(mode.name) + '\n';
        std::string operands;
        if (mode.takesValue()) operands = "\\fI" + roff(mode.valueName) + "\\fR";
        for (const OptionSpec& option : table) {
            // Refinements are matched by the mode's name, so each --providers row lands under its
            // own mode. Example: --status yields [\fB\-\-format\fR \fIFORMAT\fR]
            // [\fB\-\-follow\fR].
            if (option.refines != mode.name) continue;
            if (!operands.empty()) operands += ' ';
            operands += '[' + roffHeading(option) + ']';
        }
        if (!operands.empty()) text += operands + '\n';
    }
    return text;
}

}  // namespace

std::string usage() {
    constexpr std::size_t helpColumn = 28;
    std::string text = "Usage: tallyglass [options]\n\n" + wrapped(summary, 0, 0) + "\n\nOptions:\n";
    for (const OptionSpec& option : optionTable()) {
        // Modes are indented 2 columns and refinements 6, so a refinement reads as nested under
        // the mode row before it in the table.
        std::string line(option.refines.empty() ? 2 : 6, ' ');
        line += optionHeading(option);
        // A heading that leaves no space before helpColumn moves the help to the next line: a
        // 27-column heading is padded to 28, a 28-column one breaks.
        if (line.size() + 1 > helpColumn) {
            line += '\n';
            line += std::string(helpColumn, ' ');
        } else {
            line.resize(helpColumn, ' ');
        }
        // First column and indent are both helpColumn, so continuation lines sit under the help's
        // first word.
        text += line + wrapped(option.help, helpColumn, helpColumn) + '\n';
    }
    return text + '\n' + wrapped(exitStatus, 0, 0) + '\n';
}

// date goes into the title line as given, while version passes through roff() so its hyphens are
// escaped.
std::string manPage(std::string_view version, std::string_view date) {
    std::ostringstream page;
    page << ".TH TALLYGLASS 1 \"" << date << "\" \"tallyglass " << roff(version) << "\" \"User Commands\"\n"
         << ".SH NAME\ntallyglass \\- AI coding\\-service allowance meter for the tray\n"
         << ".SH SYNOPSIS\n"
         << synopsis() << ".SH DESCRIPTION\n"
         << roff(summary) << "\n.PP\n"
         << "The tray icon shows the share left of the most pressing allowance; a click opens a panel "
            "with every quota window, its reset time and trend. Figures are read over HTTPS with your own "
            "web sessions or, for GitHub Copilot, a GitHub token kept in the Secret Service.\n"
         << ".SH OPTIONS\n";
    for (const OptionSpec& option : optionTable()) {
        page << ".TP\n" << roffHeading(option) << '\n';
        page << roff(option.help);
        // The page lists every row flat, without the help text's indentation, so a refining option
        // says here which mode it belongs with.
        if (!option.refines.empty()) page << " With \\fB" << roff(option.refines) << "\\fR only.";
        page << '\n';
    }
    page << ".SH STATUS BARS\n"
         << "\\fB\\-\\-status \\-\\-format waybar\\fR prints one JSON object per line with the members "
            "\\fItext\\fR (the tray label), \\fItooltip\\fR (one line per service), \\fIclass\\fR, "
            "\\fIpercentage\\fR (the share used of the most pressing window, 0 to 100, for format\\-icons) "
            "and \\fIalt\\fR (that window's service). The \\fIclass\\fR is one of:\n";
    for (const ClassMeaning& meaning : waybarClasses) {
        page << ".TP\n.B " << meaning.value << '\n' << roff(meaning.meaning) << ".\n";
    }
    page << ".PP\nWith \\fB\\-\\-follow\\fR the command keeps running and prints a new line the moment the "
            "tray program stores new figures, so a bar needs no polling interval (waybar: \\fIexec\\fR "
            "without \\fIinterval\\fR; polybar: \\fItail = true\\fR; i3blocks: \\fIinterval=persist\\fR). "
            "When the tray program is not running it says so once on standard error and keeps following.\n"
         << ".SH EXIT STATUS\n"
         << roff(exitStatus) << '\n'
         << ".SH FILES\n"
         << ".TP\n.I $XDG_CONFIG_HOME/tallyglass/settings.json\n"
            "Cached figures, usage history and the theme (usually under \\fI~/.config\\fR).\n"
         << ".TP\n.I $XDG_DATA_HOME/tallyglass/cookies.txt\n"
            "Web\\-session cookies the requests use, mode 0600 (usually under \\fI~/.local/share\\fR).\n"
         << ".TP\n.I $XDG_CONFIG_HOME/autostart/app.tallyglass.desktop\n"
            "Written by \\(lqStart at login\\(rq.\n"
         << ".SH SEE ALSO\n\\fBsecret\\-tool\\fR(1)\n";
    return page.str();
}

}  // namespace tallyglass::CommandLineDocs
