#pragma once

namespace tallyglass {

// Qt's wayland platform loads its EGL client buffer integration as it starts, which maps
// Mesa's driver and LLVM (some 40 MB resident), although every widget of this program
// paints with QPainter into shared-memory buffers. Unless the user named an integration
// in QT_WAYLAND_CLIENT_BUFFER_INTEGRATION, none is loaded, and Qt's warning about the
// one it could not load stays out of the user's terminal. (No integration that draws into
// shared memory exists to be named instead: every client buffer integration of qt6-wayland
// is a GL one.) Qt 6.4 draws window decorations only with an integration loaded, so the
// panel draws its own title bar there (PanelWindow).
class WaylandBuffers {
public:
    WaylandBuffers() = delete;

    // Before the application object exists.
    static void chooseBeforeStart();
    // Once the application object exists and before the first window is shown: settles
    // the choice, and the programs started from here (the sign-in helper's web engine does
    // draw with GL, the browser opener) get the user's own environment.
    static void restoreEnvironment();
};

}  // namespace tallyglass
