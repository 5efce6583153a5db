#pragma once

#include <QFont>

namespace tallyglass::Fonts {

// Registers the compiled-in fonts with the application's font database, once; later calls
// do nothing. Call it on the GUI thread after the QApplication exists (the font getters
// below call it themselves).
void ensureLoaded();

// True when the compiled-in Inter and Material Icons were registered.
bool isLoaded();

// The panel font ("Inter" at the four weights the views use: Normal, Medium, DemiBold,
// Bold) at `pixelSize` device-independent pixels. Qt has only whole pixel sizes, and its
// font matching rounds a point size to whole pixels as well (measured on Qt 6.4 with
// fontconfig), so a fractional size draws at the nearest whole one.
QFont inter(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// `font` with Inter's tabular figures: digits (and the figure punctuation , . : ;) of
// equal width, so a number that changes in place does not jiggle. Switching the font's
// "tnum" feature on needs QFont::setFeature (Qt 6.6), so the build embeds a copy of Inter
// whose default figures are the tabular ones; everything else is drawn and kerned as in
// Inter. Fonts other than Inter are returned as they are.
QFont withTabularFigures(QFont font);

// The symbol font ("Material Icons") at `pixelSize`; draw the glyphs of symbolGlyph()
// with it. Font merging is off, so a missing glyph shows as a box instead of a letter
// from another font.
QFont symbols(qreal pixelSize);

// A fixed-pitch font for typed secrets and codes: the desktop's monospace font when
// there is one, else Inter.
QFont monospaced(qreal pixelSize, QFont::Weight weight = QFont::Normal);

inline constexpr const char* interFamily = "Inter";
inline constexpr const char* tabularFamily = "Inter Tabular";
inline constexpr const char* symbolFamily = "Material Icons";

}  // namespace tallyglass::Fonts
