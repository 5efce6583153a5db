#pragma once

#include <optional>

namespace tallyglass {

// Draws the panel into PNG files, one per theme and service, from a snapshot file or the
// cached snapshots, without a display, a tray icon or network access.
namespace PreviewRenderer {

// When the command line asks for a preview run ("--render-preview DIR"), performs it and
// returns the process's exit status: 0 when every file was written, 1 when the snapshot
// file could not be loaded or a file could not be written (each said on stderr). The
// caller then exits. Otherwise does nothing and returns no value. Must run before any
// QApplication exists: it picks Qt's offscreen platform itself.
std::optional<int> runIfRequested(int argc, char** argv);

}  // namespace PreviewRenderer
}  // namespace tallyglass
