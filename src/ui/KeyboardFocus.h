#pragma once

#include <Qt>

namespace tallyglass {

// Whether focus arrived by keyboard. The card's buttons draw their focus ring only then:
// a window that is shown hands focus to its first focusable widget, and a ring there
// would look like a selection nobody made.
inline bool isKeyboardFocusReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

}  // namespace tallyglass
