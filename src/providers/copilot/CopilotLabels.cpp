/*
 * Makes display words from identifiers in one pass over a copy, setting each ASCII letter's case
 * by whether it starts a word.
 */
#include "providers/copilot/CopilotLabels.h"

namespace tallyglass {
namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string CopilotLabels::titled(std::string_view identifier) {
    std::string text(identifier);
    bool wordStart = true;
    for (char& c : text) {
        // Converted before the separator test, so an underscore also starts a new word:
        // "PREMIUM_models" gives "Premium Models".
        if (c == '_') c = ' ';
        if (isSeparator(c)) {
            wordStart = true;
            continue;
        }
        c = wordStart ? asciiUpper(c) : asciiLower(c);
        wordStart = false;
    }
    return text;
}

}  // namespace tallyglass
