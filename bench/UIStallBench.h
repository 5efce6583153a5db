#pragma once

#include "BenchRow.h"

#include <vector>

namespace tallyglass::bench {

// The UI thread's longest stall while the model refreshes all four services (their real
// adapters against a loopback server), the user changes the theme and pins a sign-in,
// and the notifier weighs the new figures — all while another process holds the settings
// lock for 5 s. A 1 ms timer on the UI thread records the largest gap between its ticks.
std::vector<BenchRow> uiStallRows();

}  // namespace tallyglass::bench
