#pragma once

#include "ui/controls/KeyboardFocus.h"

#include <QAbstractButton>

namespace tallyglass {

// The base of the panel's plain buttons: a pointing hand, reachable with Tab, and a focus
// mark only when the focus came from the keyboard.
class PanelButton : public KeyboardFocusRing<QAbstractButton> {
    Q_OBJECT

public:
    explicit PanelButton(QWidget* parent = nullptr);
};

}  // namespace tallyglass
