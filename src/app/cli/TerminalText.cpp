#include "app/cli/TerminalText.h"

#include "model/ServiceText.h"

namespace tallyglass::TerminalText {
namespace {

constexpr char escape = '\x1b';
constexpr char bell = '\x07';

// The C1 controls that open a sequence, as UTF-8 (0xC2 then the control's byte).
bool isC1(std::string_view text, std::size_t at, unsigned char control) {
    return at + 1 < text.size() && static_cast<unsigned char>(text[at]) == 0xC2 &&
           static_cast<unsigned char>(text[at + 1]) == control;
}

// Where a control string (OSC, DCS, APC, PM, SOS) that starts its body at `from` ends:
// after BEL, ESC \ or ST (U+009C); the text's end when it never does.
std::size_t afterString(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == bell) return i + 1;
        if (text[i] == escape && i + 1 < text.size() && text[i + 1] == '\\') return i + 2;
        if (isC1(text, i, 0x9C)) return i + 2;
    }
    return text.size();
}

// Where a CSI sequence whose parameters start at `from` ends: after its final byte
// (0x40…0x7E); parameters and intermediates are 0x20…0x3F.
std::size_t afterCSI(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x40 && byte <= 0x7E) return i + 1;
        if (byte < 0x20 || byte > 0x3F) return i;  // malformed: ends before the stray byte
    }
    return text.size();
}

std::string withoutSequences(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == escape) {
            if (i + 1 >= text.size()) break;
            const char kind = text[i + 1];
            if (kind == '[') {
                i = afterCSI(text, i + 2);
            } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
                i = afterString(text, i + 2);
            } else {
                i += 2;  // ESC and the one character it gives a meaning
            }
        } else if (isC1(text, i, 0x9B)) {
            i = afterCSI(text, i + 2);
        } else if (isC1(text, i, 0x9D) || isC1(text, i, 0x90) || isC1(text, i, 0x9F) || isC1(text, i, 0x9E) ||
                   isC1(text, i, 0x98)) {
            i = afterString(text, i + 2);
        } else {
            kept += text[i++];
        }
    }
    return kept;
}

}  // namespace

std::string field(std::string_view text) { return ServiceText::bounded(withoutSequences(text), maxFieldLength); }

}  // namespace tallyglass::TerminalText
