#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tallyglass::PanelPlacement {

// The gap between the tray icon (or the cursor) and the panel.
inline constexpr int gap = 4;

// Where the panel's top-left corner goes. It hangs centred under `icon` (the tray icon's
// geometry; an empty rectangle when the tray host does not tell), or under `cursor`
// when there is no icon geometry; when the anchor lies in the lower half of the usable
// area (a bottom panel) it stands above it instead. The result is then moved into
// `available` (the screen minus its panels); a panel larger than that keeps its top-left
// corner inside it, so the header and the close paths stay reachable.
QPoint place(QSize panel, QRect icon, QPoint cursor, QRect available);

// Where the top-left corner of an open panel goes when its size changes: where it is, moved
// only as far as needed to bring the panel into `available` (same rule for a panel larger
// than the area). Its top edge, and so the rail under the pointer, stays put otherwise.
QPoint keep(QSize panel, QPoint topLeft, QRect available);

// An anchor for when nothing tells where the tray is: a point just outside the right-hand
// corner of `available` on the side where the screen's panel bar takes room (the top when
// none does, or when bars sit at the sides only). Given to place() as the icon.
QRect trayCorner(QRect screen, QRect available);

}  // namespace tallyglass::PanelPlacement
