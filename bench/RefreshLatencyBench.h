#pragma once

#include "BenchRow.h"

#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"

#include <chrono>
#include <map>
#include <vector>

namespace tallyglass::bench {

struct RefreshLatencyOptions {
    // What the loopback server waits before every answer.
    std::chrono::milliseconds delay{150};
    // Measured refreshes per service (after one warm-up); the median counts.
    int repeats = 5;
    // The ratio each service must stay within.
    double goal = 1.2;
};

// One refresh of each service's real adapter, through libcurl, against a loopback server
// that delays every answer: the wall time divided by the ideal, which is the delay times
// the round trips that must happen one after another (the rest run in parallel).
// `snapshots` receives the last snapshot of each service that refreshed.
std::vector<BenchRow> refreshLatencyRows(const RefreshLatencyOptions& options,
                                         std::map<ProviderID, ProviderSnapshot>& snapshots);

}  // namespace tallyglass::bench
