#pragma once

#include "BenchRow.h"

#include <vector>

namespace tallyglass::bench {

// The tray program's memory where users run it, with four services' figures (the warm
// snapshot cache; the launch refreshes go to the proxy trap): on an X server with a real
// StatusNotifier tray host (xfce4-panel), and on a headless Wayland compositor (weston),
// where it shows its panel as a window. RSS and PSS after settling, and after the panel
// has been opened (on X11 also every tab, clicked with xdotool; weston's headless backend
// takes no outside input).
std::vector<BenchRow> memoryRows();

}  // namespace tallyglass::bench
