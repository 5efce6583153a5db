/*
 * Capitalises words for display, mapping case by ICU's Unicode rules in the root locale. Text
 * comes in as UTF-8, is processed as a UnicodeString and goes out as UTF-8. capitalizedWords
 * splits on Unicode white space and keeps each white-space character in place, so runs of spaces
 * survive.
 */
#include "providers/claude/ClaudeTextCase.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tallyglass::ClaudeTextCase {
namespace {

// Service words may hold any letters, so case mapping is Unicode's (root locale), not
// ASCII's: "über" becomes "Über".
icu::UnicodeString capitalized(const icu::UnicodeString& word) {
    if (word.isEmpty()) return word;
    // moveIndex32 steps past one whole code point, so a first letter stored as a surrogate pair is
    // upper-cased as one character.
    const int32_t firstEnd = word.moveIndex32(0, 1);
    icu::UnicodeString first = word.tempSubString(0, firstEnd);
    icu::UnicodeString rest = word.tempSubString(firstEnd);
    // Upper-casing may lengthen the letter: "ßa" becomes "SSa".
    first.toUpper(icu::Locale::getRoot());
    rest.toLower(icu::Locale::getRoot());
    return first + rest;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string capitalizedFirst(std::string_view text) { return utf8(capitalized(icu::UnicodeString::fromUTF8(text))); }

std::string capitalizedWords(std::string_view text) {
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
    icu::UnicodeString result;
    // wordStart is -1 between words. Inside a word it holds the index where the current run of
    // non-white-space began.
    int32_t wordStart = -1;
    for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
        if (u_isUWhiteSpace(source.char32At(i))) {
            if (wordStart >= 0) result += capitalized(source.tempSubString(wordStart, i - wordStart));
            wordStart = -1;
            result += source.char32At(i);
        } else if (wordStart < 0) {
            wordStart = i;
        }
    }
    // A word that runs to the end of the text has no white space after it to close it, so it is
    // closed here.
    if (wordStart >= 0) result += capitalized(source.tempSubString(wordStart));
    return utf8(result);
}

}  // namespace tallyglass::ClaudeTextCase
