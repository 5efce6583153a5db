#pragma once

#include "BenchRow.h"

#include <vector>

namespace tallyglass::bench {

// The tray program started with a warm snapshot cache and no tray (offscreen), so it shows
// its panel at once: the time from the spawn to the panel's first paint (median of 5),
// its resident memory after it has sat 5 s with no sign-in window ever opened, and the
// web requests it tried meanwhile with no cookie and no token stored (a proxy trap stops
// and counts them: none should be tried).
std::vector<BenchRow> launchRows();

}  // namespace tallyglass::bench
