#pragma once

#include "app/store/SettingsStore.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"
#include "model/SignInSource.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// The last good snapshot of each service, kept in the settings so the panel has figures
// at the next launch before any refresh answers.
//
// An entry is the snapshot's JSON form; the sign-in that served it rides along as one
// more member, "signInSource" (its kind, short name and place — no secret), which builds
// that do not know it pass over. The status bar names it without a refresh of its own.
namespace tallyglass::SnapshotCache {

// "snapshot.v2." followed by the service's raw value.
std::string key(ProviderID id);
// The stored form of a snapshot and the sign-in it was read with.
nlohmann::json entry(const ProviderSnapshot& snapshot, const std::optional<SignInSource>& source);
// The cached snapshot; none when absent or unreadable (an unreadable entry is left as
// it is: a later successful refresh replaces it).
std::optional<ProviderSnapshot> load(const SettingsStore& settings, ProviderID id);
// The sign-in the cached snapshot was read with; none when the entry does not say (an
// older build wrote it) or names a kind this build does not know.
std::optional<SignInSource> loadSource(const SettingsStore& settings, ProviderID id);
// Stores the entry; a snapshot that cannot be encoded is not cached.
void save(SettingsStore& settings, ProviderID id, const ProviderSnapshot& snapshot,
          const std::optional<SignInSource>& source = std::nullopt);
void remove(SettingsStore& settings, ProviderID id);

}  // namespace tallyglass::SnapshotCache
