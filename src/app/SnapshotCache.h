#pragma once

#include "app/SettingsStore.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"

#include <optional>
#include <string>

// The last good snapshot of each service, kept in the settings so the panel has figures
// at the next launch before any refresh answers.
namespace tallyglass::SnapshotCache {

// "snapshot.v2." followed by the service's raw value.
std::string key(ProviderID id);
// The cached snapshot; none when absent or unreadable (an unreadable entry is left as
// it is: a later successful refresh replaces it).
std::optional<ProviderSnapshot> load(const SettingsStore& settings, ProviderID id);
// Stores the snapshot's JSON form; a snapshot that cannot be encoded is not cached.
void save(SettingsStore& settings, ProviderID id, const ProviderSnapshot& snapshot);
void remove(SettingsStore& settings, ProviderID id);

}  // namespace tallyglass::SnapshotCache
