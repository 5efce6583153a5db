#pragma once

#include "BenchRow.h"

#include <chrono>
#include <vector>

namespace tallyglass::bench {

// The tray program at rest with its panel closed: its CPU time and its wake-ups (context
// switches of all its threads) over a minute, scaled to one minute. Its icon goes to a
// stand-in tray host on a private X server, so the panel stays closed as on a desktop.
std::vector<BenchRow> idleRows(std::chrono::seconds window = std::chrono::seconds(60));

}  // namespace tallyglass::bench
