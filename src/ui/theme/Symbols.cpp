#include "ui/theme/Symbols.h"

#include "model/ProviderTraits.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tallyglass {

namespace {

// Material Icons codepoints (names from the font's own codepoint list). Where the icon
// set has no exact counterpart the nearest shape of the same meaning stands in; noted.
constexpr std::array<std::pair<std::string_view, char16_t>, 32> table{{
    // Services (rail, card identity row, icon tile).
    {"sparkle", 0xE3E4},                                  // flare: a single starburst
    {"chevron.left.forwardslash.chevron.right", 0xE86F},  // code
    {"cursorarrow.rays", 0xE762},                         // ads_click
    {"bubble.left.and.bubble.right", 0xE8AF},             // question_answer
    // Header and card controls.
    {"paintpalette", 0xE40A},                   // palette
    {"arrow.clockwise", 0xE5D5},                // refresh
    {"ellipsis", 0xE5D3},                       // more_horiz
    {"clock.badge.exclamationmark", 0xE889},    // history: last known data
    {"exclamationmark.triangle.fill", 0xE002},  // warning
    {"chart.line.uptrend.xyaxis", 0xE8E5},      // trending_up
    {"arrow.up.right", 0xF1E1},                 // north_east
    {"chart.bar.xaxis", 0xE26B},                // bar_chart (tray icon)
    // The panel's own title bar, where the window has no other (Wayland without a tray).
    {"minus", 0xE15B},  // remove
    {"xmark", 0xE5CD},  // close
    // Claude capability chips.
    {"bubble.left", 0xE0CA},  // chat_bubble
    {"crown", 0xE7AF},        // workspace_premium (no crown)
    {"star", 0xE838},         // star
    {"network", 0xE80B},      // public (no network glyph)
    // ChatGPT capability chips.
    {"sparkles", 0xE65F},                          // auto_awesome
    {"sparkles.square.filled.on.square", 0xE661},  // auto_awesome_motion
    {"square.and.pencil", 0xE745},                 // edit_note
    {"magnifyingglass", 0xE8B6},                   // search
    {"waveform", 0xE1B8},                          // graphic_eq
    {"rectangle.on.rectangle", 0xE3E0},            // filter_none
    {"photo", 0xE410},                             // photo
    {"terminal", 0xEB8E},                          // terminal
    {"folder", 0xE2C7},                            // folder
    // Copilot capability chips.
    {"bubble.left.and.text.bubble.right", 0xE0BF},  // forum
    {"puzzlepiece.extension", 0xE87B},              // extension
    {"macwindow", 0xE069},                          // web_asset
    {"flask", 0xEA4B},                              // science
    {"icloud", 0xE2BD},                             // cloud
}};

constexpr char16_t fallbackCodepoint = 0xE836;  // radio_button_unchecked

const char16_t* lookup(std::string_view name) {
    const auto found =
        std::find_if(table.begin(), table.end(), [name](const auto& entry) { return entry.first == name; });
    return found == table.end() ? nullptr : &found->second;
}

}  // namespace

QString symbolGlyph(std::string_view systemSymbolName) {
    const char16_t* codepoint = lookup(systemSymbolName);
    return QString(QChar(codepoint != nullptr ? *codepoint : fallbackCodepoint));
}

bool hasSymbol(std::string_view systemSymbolName) { return lookup(systemSymbolName) != nullptr; }

QString fallbackSymbolGlyph() { return QString(QChar(fallbackCodepoint)); }

std::string_view providerSymbolName(ProviderID provider) { return traits(provider).symbol; }

}  // namespace tallyglass
