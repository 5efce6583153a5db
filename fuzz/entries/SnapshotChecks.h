#pragma once

#include "model/ProviderSnapshot.h"

namespace tallyglass::fuzz {

// Runs everything the program does with a snapshot once an adapter or the cache has
// produced it: bounding its texts and lists, the texts of each window, the status
// summaries, and the cache's JSON round trip, which must give back an equal snapshot (a cached picture that reads back
// differently, or not at all, is lost at the next launch).
void exerciseSnapshot(const ProviderSnapshot& snapshot);

}  // namespace tallyglass::fuzz
