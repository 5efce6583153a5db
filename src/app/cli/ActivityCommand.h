#pragma once

#include "app/cli/CommandLineOptions.h"

#include <ostream>

namespace tallyglass {

// --activity: brings the index of the tools' logs up to date (a first run reads them all,
// with a line of progress on `err` for a large folder), then prints the report as a
// table, JSON or CSV. 0 on success, 1 when the index cannot be had.
int runActivity(const CommandLineOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tallyglass
