/*
 * Pure geometry for the panel's top-left corner: place() hangs the panel from an anchor, then
 * keep() clamps the point into the usable area; trayCorner() yields a one-pixel anchor for
 * place().
 */
#include "shell/PanelPlacement.h"

#include <algorithm>

namespace tallyglass::PanelPlacement {

QPoint place(QSize panel, QRect icon, QPoint cursor, QRect available) {
    const QRect anchor = icon.isEmpty() ? QRect(cursor, QSize(1, 1)) : icon;

    int x = anchor.center().x() - panel.width() / 2;
    const bool anchorInLowerHalf = anchor.center().y() > available.center().y();
    // QRect::bottom() is top + height - 1, so an icon at y 0 with height 24 puts the panel at 24 +
    // 1 - 1 + 4 = 28.
    int y = anchorInLowerHalf ? anchor.top() - gap - panel.height() : anchor.bottom() + 1 + gap;

    return keep(panel, {x, y}, available);
}

QPoint keep(QSize panel, QPoint topLeft, QRect available) {
    // Right and bottom first, so a panel larger than the area ends at its top-left.
    const int x = std::max(std::min(topLeft.x(), available.right() + 1 - panel.width()), available.left());
    const int y = std::max(std::min(topLeft.y(), available.bottom() + 1 - panel.height()), available.top());
    return {x, y};
}

QRect trayCorner(QRect screen, QRect available) {
    const bool barAtBottom = available.bottom() < screen.bottom() && available.top() <= screen.top();
    const int x = available.right();
    const int y = barAtBottom ? available.bottom() + 1 + gap : available.top() - 1 - gap;
    return {x, y, 1, 1};
}

}  // namespace tallyglass::PanelPlacement
