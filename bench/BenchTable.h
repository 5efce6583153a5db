#pragma once

#include "BenchRow.h"

#include <ostream>
#include <vector>

namespace tallyglass::bench {

// Prints the rows as an aligned table with a verdict per row.
void printTable(std::ostream& out, const std::vector<BenchRow>& rows);

}  // namespace tallyglass::bench
