/*
 * Implements the Cursor records' small text helpers. Case changes go through ICU one code point at
 * a time, so letters outside ASCII change correctly. The money and percent texts borrow
 * QuotaWindow's number formatting so they match the quota cards.
 */
#include "providers/cursor/CursorText.h"

#include "model/QuotaWindow.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace tallyglass::CursorText {
namespace {

std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// A window of the given unit only for its number formatting, so these texts round
// exactly like the quota cards do.
std::string formatted(QuotaUnit unit, double value) {
    QuotaWindow window;
    window.unit = unit;
    return window.format(value);
}

}  // namespace

std::string capitalized(std::string_view text) {
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString result;
    bool atWordStart = true;
    // Steps by code point with moveIndex32, so char32At reads a letter stored as two UTF-16 units
    // as one character, not as two halves.
    for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
        const UChar32 c = source.char32At(i);
        // Only Unicode whitespace begins a new word; punctuation and underscores do not.
        if (u_isUWhiteSpace(c)) {
            result.append(c);
            atWordStart = true;
        } else {
            // The first letter gets u_totitle rather than upper case, so a letter with a distinct
            // title form, such as a two-letter ligature, takes that form.
            result.append(atWordStart ? u_totitle(c) : u_tolower(c));
            atWordStart = false;
        }
    }
    return toUTF8(result);
}

std::string lowercased(std::string_view text) {
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString result;
    for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
        // A simple one-to-one mapping, so each code point yields exactly one code point and the
        // text never grows.
        result.append(u_tolower(source.char32At(i)));
    }
    return toUTF8(result);
}

std::string underscoresAsSpaces(std::string_view text) {
    std::string result(text);
    std::replace(result.begin(), result.end(), '_', ' ');
    return result;
}

std::string percentUsed(double percent) { return formatted(QuotaUnit::percent, percent) + " used"; }

std::string dollars(double amount) { return formatted(QuotaUnit::usd, amount); }

}  // namespace tallyglass::CursorText
