#pragma once

#include <QWindow>

namespace tallyglass::X11WindowState {

// Asks an X11 window manager to leave `window` out of taskbars, pagers and window
// switching (Alt+Tab): _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER. Qt has no
// flag for them. Must run while the window is unmapped (before each show: managers drop
// the state of a withdrawn window); Qt adds its own states to the list when it maps it.
// Does nothing on other platforms.
void skipTaskbarAndPager(QWindow& window);

}  // namespace tallyglass::X11WindowState
