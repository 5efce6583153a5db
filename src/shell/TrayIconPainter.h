#pragma once

#include "shell/TrayIconFace.h"

#include <QIcon>
#include <QImage>

#include <array>

namespace tallyglass::TrayIconPainter {

// The square sizes, in pixels, that tray hosts ask for (panels of 16 to 64 pixels, and
// their doubles on scaled screens).
inline constexpr std::array<int, 8> sizes{16, 22, 24, 32, 44, 48, 64, 96};

// A dark disc ringed by the share left in the face's colour over a thin full track of the
// same colour, the share in white digits inside; the neutral face has a thin grey track
// and a short dash; the failing face a full amber ring around a white "!". The disc keeps
// the digits legible on light panels and the ring carries the colour on dark ones. Below
// 20 pixels only a single digit is drawn (a dot otherwise).
QImage paint(const TrayIconFace& face, int size);

// paint() at every size in `sizes`.
QIcon icon(const TrayIconFace& face);

}  // namespace tallyglass::TrayIconPainter
