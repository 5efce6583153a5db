/*
 * Text helpers for the OpenAI display code: case changes and fixed-decimal numbers. lower and
 * upper change only ASCII letters, so all other bytes, UTF-8 included, pass through unchanged.
 */
#include "providers/openai/OpenAIText.h"

#include <cstdio>
#include <vector>

namespace tallyglass::openai {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = lower(c);
    return result;
}

// Words are split on whitespace only, and the rest of each word is lowercased: "GITHUB code"
// becomes "Github Code".
std::string capitalizedWords(std::string_view text) {
    std::string result(text);
    bool atWordStart = true;
    for (char& c : result) {
        if (isSpace(c)) {
            atWordStart = true;
            continue;
        }
        c = atWordStart ? upper(c) : lower(c);
        atWordStart = false;
    }
    return result;
}

namespace {

std::string printed(const char* format, double value) {
    // A huge number prints hundreds of digits; size the buffer from a first pass.
    const int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0) return {};
    // One extra byte holds the terminator that snprintf writes.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, value);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

// %.1f rounds to one decimal: 12.46 gives "12.5".
std::string oneDecimal(double value) { return printed("%.1f", value); }
std::string wholeNumber(double value) { return printed("%.0f", value); }

}  // namespace tallyglass::openai
