#pragma once

#include "BenchRow.h"

#include <vector>

namespace tallyglass::bench {

// The index of the tools' logs over a generated corpus in their formats (by default
// 1 GB of Claude Code transcripts over 2,000 files, duplicated lines as the tool writes
// them, and 200 MB of Codex rollouts, a third of them zstd-compressed; written once under
// $TMPDIR and reused): the first scan's speed, a rescan with nothing changed, a rescan
// after 1 MB was appended to one file, and the scan's peak added memory.
// TALLYGLASS_BENCH_ACTIVITY_MB sets the Claude part's size (the Codex part is a fifth).
std::vector<BenchRow> activityRows();

}  // namespace tallyglass::bench
