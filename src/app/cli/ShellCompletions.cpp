/*
 * Builds the bash, zsh and fish completion scripts as text from optionTable(). Each generator
 * walks distinctOptions(), so an option listed under two modes is written once. The option's
 * OptionValue picks the completion action: directory and file hand over to the shell's own path
 * completion, and the other kinds with a value offer optionValues() joined by spaces, completed
 * item by item when isList is set. Text spliced into a script goes through singleQuoted, and zsh
 * descriptions first go through zshDescription.
 */
#include "app/cli/ShellCompletions.h"

#include "app/cli/OptionTable.h"

#include <set>
#include <sstream>

namespace tallyglass::ShellCompletions {
namespace {

// The separator goes only between items: {"a","b","c"} gives "a b c", and an empty vector gives
// "".
std::string joined(const std::vector<std::string>& values, std::string_view separator = " ") {
    std::string text;
    for (const std::string& value : values) {
        if (!text.empty()) text += separator;
        text += value;
    }
    return text;
}

// Each option once (one may refine two modes), in table order.
std::vector<OptionSpec> distinctOptions() {
    std::vector<OptionSpec> options;
    std::set<std::string_view> seen;
    // insert(...).second is false for a name already seen, so the first row of an option is kept
    // and later rows under another mode are dropped, help text included.
    for (OptionSpec& option : optionTable()) {
        if (seen.insert(option.name).second) options.push_back(std::move(option));
    }
    return options;
}

// The first sentence of the help, for the one-line descriptions zsh and fish show.
std::string firstSentence(const std::string& help) {
    // Cuts before the first period followed by a space: "Shows the status. Exits." gives "Shows
    // the status". Without such a pair the whole help is kept, and the next step drops one
    // trailing period, so "Prints the version." gives "Prints the version".
    const std::size_t end = help.find(". ");
    std::string sentence = help.substr(0, end == std::string::npos ? help.size() : end);
    if (!sentence.empty() && sentence.back() == '.') sentence.pop_back();
    return sentence;
}

// Only inside single quotes: ' cannot be escaped there, so it ends the quote, adds an
// escaped one and opens a new quote.
std::string singleQuoted(std::string_view text) {
    // it's becomes 'it'\''s', which the shell reads back as one word.
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// zsh's _arguments reads brackets and colons inside a description as its own syntax.
std::string zshDescription(std::string text) {
    std::string out;
    for (const char c : text) {
        // Backslash is escaped too, so one already in the text is not read as escaping the
        // character after it: "a:b" becomes "a\:b".
        if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string bash() {
    // Long and short names, space-separated, offered by compgen -W when the word is not a value of
    // a known option.
    std::string optionWords;
    std::ostringstream valueCases;
    for (const OptionSpec& option : distinctOptions()) {
        if (!optionWords.empty()) optionWords += ' ';
        optionWords += option.name;
        if (!option.shortName.empty()) optionWords += " " + std::string(option.shortName);
        // An option without a value gets no case arm, so its next word falls through to the option
        // names.
        if (option.value == OptionValue::none) continue;
        valueCases << "        " << option.name << ") ";
        switch (option.value) {
            case OptionValue::directory:
                valueCases << "compopt -o filenames; COMPREPLY=($(compgen -d -- \"$value\"))";
                break;
            case OptionValue::file:
                valueCases << "compopt -o filenames; COMPREPLY=($(compgen -f -- \"$value\"))";
                break;
            default:
                // The value list is single-quoted so the helper receives it whole as $2.
                valueCases << (option.isList ? "_tallyglass_list" : "_tallyglass_one") << " \"$value\" "
                           << singleQuoted(joined(optionValues(option.value)));
        }
        // return leaves _tallyglass so the option-name COMPREPLY after esac does not overwrite the
        // values.
        valueCases << "; return ;;\n";
    }
    std::ostringstream script;
    // Worked example of _tallyglass_list with words "a b c" and current word "a,b": head becomes
    // "a,", tail "b", "a" is removed from the words, and compgen -P "a," offers "a,b".
    // _tallyglass_prefix holds "--name=" when bash left the word unsplit, so replies keep the
    // option part.
    script << "# bash completion for tallyglass                          -*- shell-script -*-\n"
              "\n"
              "# One word of a comma-separated list: the items before the last comma stay as typed,\n"
              "# and are not offered again.\n"
              "_tallyglass_list() {\n"
              "    local head=\"\" tail=$1 words=\" $2 \" chosen\n"
              "    [[ $tail == *,* ]] && head=${tail%,*}, && tail=${tail##*,}\n"
              "    for chosen in ${head//,/ }; do words=${words/ $chosen / }; done\n"
              "    COMPREPLY=($(compgen -P \"$_tallyglass_prefix$head\" -W \"$words\" -- \"$tail\"))\n"
              "}\n"
              "_tallyglass_one() {\n"
              "    COMPREPLY=($(compgen -P \"$_tallyglass_prefix\" -W \"$2\" -- \"$1\"))\n"
              "}\n"
              "\n"
              "_tallyglass() {\n"
              "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\"\" option value\n"
              "    _tallyglass_prefix=\"\"\n"
              "    (( COMP_CWORD > 0 )) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
              "    # \"--format=js\": bash splits at '=' (COMP_WORDBREAKS) unless that was changed.\n"
              "    if [[ $cur == = ]]; then\n"
              "        option=$prev value=\"\"\n"
              "    elif [[ $prev == = ]] && (( COMP_CWORD > 1 )); then\n"
              "        option=${COMP_WORDS[COMP_CWORD-2]} value=$cur\n"
              "    elif [[ $cur == --*=* ]]; then\n"
              "        option=${cur%%=*} value=${cur#*=} _tallyglass_prefix=\"$option=\"\n"
              "    else\n"
              "        option=$prev value=$cur\n"
              "    fi\n"
              "    case $option in\n"
           << valueCases.str()
           << "    esac\n"
              "    COMPREPLY=($(compgen -W "
           << singleQuoted(optionWords)
           << " -- \"$cur\"))\n"
              "}\n"
              "complete -F _tallyglass tallyglass\n";
    return script.str();
}

std::string zsh() {
    std::ostringstream script;
    script << "#compdef tallyglass\n"
              "\n"
              "_arguments -s \\\n";
    for (const OptionSpec& option : distinctOptions()) {
        const std::string description = "[" + zshDescription(firstSentence(option.help)) + "]";
        std::string action;
        switch (option.value) {
            case OptionValue::none: break;
            // Each action has the form ":VALUENAME:ACTION"; "(a b)" offers one word, while
            // _sequence compadd completes a comma-separated list.
            case OptionValue::directory: action = ":" + std::string(option.valueName) + ":_files -/"; break;
            case OptionValue::file: action = ":" + std::string(option.valueName) + ":_files"; break;
            default: {
                const std::string values = joined(optionValues(option.value));
                action = ":" + std::string(option.valueName) + ":" +
                         (option.isList ? "_sequence compadd - " + values : "(" + values + ")");
            }
        }
        // A trailing "=" lets the value follow either after "=" or as the next word.
        const std::string name = std::string(option.name) + (option.value == OptionValue::none ? "" : "=");
        if (option.shortName.empty()) {
            script << "  " << singleQuoted(name + description + action) << " \\\n";
        } else {
            // --help and --version end the command line.
            script << "  '(- *)'{" << option.shortName << ',' << option.name << "}"
                   << singleQuoted(description + action) << " \\\n";
        }
    }
    // Closes the backslash-continued _arguments command that each option line extends.
    script << "  && return 0\n";
    return script.str();
}

std::string fish() {
    std::ostringstream script;
    // -f turns off file completion for every option, so only the file options below bring it back.
    script << "# fish completion for tallyglass\n"
              "complete -c tallyglass -f\n";
    for (const OptionSpec& option : distinctOptions()) {
        // fish's -l and -s take bare names, so the "--" and "-" are stripped.
        script << "complete -c tallyglass -l " << option.name.substr(2);
        if (!option.shortName.empty()) script << " -s " << option.shortName.substr(1);
        switch (option.value) {
            case OptionValue::none: break;
            // -x requires a value and keeps files out; the directories come from fish's own
            // helper.
            case OptionValue::directory: script << " -x -a '(__fish_complete_directories)'"; break;
            // -r requires a value and -F turns file completion back on for this option.
            case OptionValue::file: script << " -r -F"; break;
            default: {
                const std::string values = joined(optionValues(option.value));
                if (option.isList) {
                    // __fish_complete_list splits the word at commas and completes the last item
                    // from the command's output, with "string split" printing the values one per
                    // line.
                    script << " -x -a "
                           << singleQuoted("(__fish_complete_list , \"string split \\\" \\\" \\\"" + values +
                                           "\\\"\")");
                } else {
                    script << " -x -a " << singleQuoted(values);
                }
            }
        }
        script << " -d " << singleQuoted(firstSentence(option.help)) << '\n';
    }
    return script.str();
}

}  // namespace tallyglass::ShellCompletions
