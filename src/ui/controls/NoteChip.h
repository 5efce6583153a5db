#pragma once

#include "ui/controls/ChipFlowChip.h"

#include <string>

namespace tallyglass {

// A free-text remark about the snapshot ("Credit balance unavailable"): text only, in the
// secondary accent colours.
class NoteChip : public ChipFlowChip {
    Q_OBJECT

public:
    explicit NoteChip(const std::string& note, QWidget* parent = nullptr);

    Colours colours(const ThemeTokens& t) const override;
};

}  // namespace tallyglass
