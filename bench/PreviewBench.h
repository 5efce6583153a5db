#pragma once

#include "BenchRow.h"

#include <vector>

namespace tallyglass::bench {

// `tallyglass --render-preview DIR --snapshot-file <preview fixture>`: its wall time
// (median of 3) and peak resident memory, and that it wrote all 12 pictures (4 services
// in 3 themes).
std::vector<BenchRow> previewRows();

}  // namespace tallyglass::bench
