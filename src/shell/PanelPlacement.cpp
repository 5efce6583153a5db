#include "shell/PanelPlacement.h"

#include <algorithm>

namespace tallyglass::PanelPlacement {

QPoint place(QSize panel, QRect icon, QPoint cursor, QRect available) {
    const QRect anchor = icon.isEmpty() ? QRect(cursor, QSize(1, 1)) : icon;

    int x = anchor.center().x() - panel.width() / 2;
    const bool anchorInLowerHalf = anchor.center().y() > available.center().y();
    int y = anchorInLowerHalf ? anchor.top() - gap - panel.height() : anchor.bottom() + 1 + gap;

    // Right and bottom first, so a panel larger than the area ends at its top-left.
    x = std::max(std::min(x, available.right() + 1 - panel.width()), available.left());
    y = std::max(std::min(y, available.bottom() + 1 - panel.height()), available.top());
    return {x, y};
}

}  // namespace tallyglass::PanelPlacement
