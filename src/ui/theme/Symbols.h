#pragma once

#include <QString>

#include "model/ProviderID.h"

#include <string_view>

namespace tallyglass {

// The glyph (one Material Icons character, draw it with Fonts::symbols) standing for a
// system-symbol name as the records and views name them ("terminal", "bubble.left",
// "chevron.left.forwardslash.chevron.right", ...). An unknown name — a service may send
// a new capability — gets the neutral fallbackSymbolGlyph(), never an empty text.
QString symbolGlyph(std::string_view systemSymbolName);

// Whether `systemSymbolName` has a glyph of its own (else symbolGlyph gives the fallback).
bool hasSymbol(std::string_view systemSymbolName);

// The symbol that marks a service wherever the panel shows it (rail, card, invitation).
std::string_view providerSymbolName(ProviderID provider);

// A plain hollow circle: marks something without claiming a meaning.
QString fallbackSymbolGlyph();

}  // namespace tallyglass
