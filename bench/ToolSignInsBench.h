#pragma once

#include "BenchRow.h"

#include <vector>

namespace tallyglass::bench {

// Discovery of the developer tools' sign-ins with every tool signed in and nothing
// changed since the last call (what each refresh pays), and one read of the Cursor
// editor's keys from a 500 MB state.vscdb in WAL mode (what a renewed token costs).
std::vector<BenchRow> toolSignInRows();

}  // namespace tallyglass::bench
