/*
 * Turns a note string into a ChipFlowChip and takes its colours from the theme's alt tokens.
 */
#include "ui/controls/NoteChip.h"

#include <QString>

namespace tallyglass {

NoteChip::NoteChip(const std::string& note, QWidget* parent)
    : ChipFlowChip(QString::fromStdString(note), std::nullopt, false, parent) {}

ChipFlowChip::Colours NoteChip::colours(const ThemeTokens& t) const {
    // Text in altText; the other two entries are alt at 0.14 and 0.26 opacity.
    return {t.altText, withOpacity(t.alt, 0.14), withOpacity(t.alt, 0.26)};
}

}  // namespace tallyglass
