#pragma once

#include "BenchRow.h"

#include <vector>

namespace tallyglass::bench {

// From the quit request (SIGTERM, which takes the same path as the panel's Quit button)
// to the end of the process, while every launch refresh waits on a proxy that never
// answers: in-flight requests must be cancelled, not awaited.
std::vector<BenchRow> quitRows();

}  // namespace tallyglass::bench
