#pragma once

#include "model/AppTheme.h"

#include <QColor>
#include <QString>

#include <array>

namespace tallyglass {

// The palette of one theme: every colour a view draws with, apart from white, black and
// clear at given opacities and the theme-independent Semantic colours. A list field
// holds the stops of a gradient in order.
struct ThemeTokens {
    QColor bg;                    // base fill of the panel; fill of a theme swatch
    std::array<QColor, 3> blobs;  // the three radial glows of the atmosphere
    std::array<QColor, 3> title;  // left-to-right gradient of the product title
    QColor accent;                // the theme's main colour ("normal" quota windows, rings)
    QColor accentText;            // text and glyphs on an accent-tinted surface; links
    std::array<QColor, 2> gauge;  // gauge bar gradient in the normal state
    std::array<QColor, 2> icon;   // provider icon tile and "Connect" buttons; [1] tints shadows
    QColor iconInk;               // glyphs and text on the icon gradient
    QColor alt;                   // secondary accent (money cards, note chips)
    QColor altText;               // text of a note chip
    std::array<QColor, 2> glass;  // top-to-bottom gradient over the glows
    QColor ink;                   // base colour of ordinary text and glyphs

    // Views compare tokens (the rail tint), so equal palettes must compare equal: every
    // colour is built the same way from the same integers.
    friend bool operator==(const ThemeTokens&, const ThemeTokens&) = default;

    // Every colour moved linearly in sRGB (opacity included) from `from` (t ≤ 0) to `to`
    // (t ≥ 1); the ends return the palettes themselves, so an animation lands exactly.
    static ThemeTokens interpolated(const ThemeTokens& from, const ThemeTokens& to, double t);
};

// A fresh palette of the theme each time.
ThemeTokens tokens(AppTheme theme);

// The theme picker's name for a theme ("Ultraviolet", "Aurora", "Graphite"). Named apart
// from displayName(AppTheme) of the model, which gives the same text as std::string_view.
QString themeDisplayName(AppTheme theme);

// `color` with its opacity replaced by `opacity` (0…1), as the views write "ink at 0.45".
QColor withOpacity(QColor color, double opacity);

}  // namespace tallyglass
