#pragma once

namespace tallyglass {

// Draws the panel into PNG files, one per theme and service, from a snapshot file or the
// cached snapshots, without a display, a tray icon or network access.
namespace PreviewRenderer {

// When the command line asks for a preview run ("--render-preview DIR"), performs it and
// returns true: the caller then exits. Otherwise does nothing and returns false. Must run
// before any QApplication exists: it picks Qt's offscreen platform itself.
bool runIfRequested(int argc, char** argv);

}  // namespace PreviewRenderer
}  // namespace tallyglass
