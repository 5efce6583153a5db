/*
 * Sets up the panel-button base with a pointing hand and Tab-only focus.
 */
#include "ui/controls/PanelButton.h"

namespace tallyglass {

PanelButton::PanelButton(QWidget* parent) : KeyboardFocusRing<QAbstractButton>(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

}  // namespace tallyglass
