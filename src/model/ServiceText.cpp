#include "model/ServiceText.h"

#include <optional>
#include <vector>

namespace tallyglass::ServiceText {
namespace {

constexpr std::string_view ellipsis = "\u2026";

bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Control characters out, line breaks and tabs as spaces. C1 controls (U+0080...U+009F)
// arrive as 0xC2 followed by 0x80...0x9F; a terminal obeys them like ESC sequences.
std::string withoutControls(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f') {
            clean += ' ';
        } else if (byte < 0x20 || byte == 0x7F) {
            continue;
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            ++i;
        } else {
            clean += text[i];
        }
    }
    return clean;
}

// Byte offset where character number `count` starts, or none when the text has no more
// than `count` characters. A stray continuation byte counts with the character before it,
// so a cut never splits a sequence.
std::optional<std::size_t> offsetOfCharacter(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && isContinuationByte(static_cast<unsigned char>(text[i]))) continue;
        if (seen == count) return i;
        ++seen;
    }
    return std::nullopt;
}

void boundOptional(std::optional<std::string>& text, std::size_t maxCharacters) {
    if (text) *text = bounded(*text, maxCharacters);
}

template <class T>
void boundCount(std::vector<T>& items, std::size_t maxCount) {
    if (items.size() > maxCount) items.resize(maxCount);
}

}  // namespace

std::string bounded(std::string_view text, std::size_t maxCharacters) {
    std::string clean = withoutControls(text);
    if (maxCharacters == 0) return {};
    if (!offsetOfCharacter(clean, maxCharacters)) return clean;
    // One character of the allowance goes to the ellipsis.
    clean.resize(*offsetOfCharacter(clean, maxCharacters - 1));
    clean += ellipsis;
    return clean;
}

ProviderSnapshot bounded(ProviderSnapshot snapshot) {
    boundOptional(snapshot.plan, maxLabelLength);
    boundOptional(snapshot.accountLabel, maxLabelLength);

    boundCount(snapshot.windows, maxWindows);
    for (QuotaWindow& window : snapshot.windows) {
        window.label = label(window.label);
        boundOptional(window.detail, maxMessageLength);
    }

    boundCount(snapshot.notes, maxNotes);
    for (std::string& note : snapshot.notes) note = message(note);

    if (snapshot.usageDetails) {
        boundCount(*snapshot.usageDetails, maxSections);
        for (UsageSection& section : *snapshot.usageDetails) {
            section.title = label(section.title);
            boundOptional(section.subtitle, maxLabelLength);
            boundCount(section.rows, maxRows);
            for (UsageStat& row : section.rows) {
                row.label = label(row.label);
                row.value = label(row.value);
                boundOptional(row.detail, maxMessageLength);
            }
        }
    }
    return snapshot;
}

}  // namespace tallyglass::ServiceText
