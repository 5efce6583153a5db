#pragma once

#include "app/store/SettingsStore.h"
#include "model/ProviderID.h"
#include "model/SignInSourceKind.h"

#include <optional>
#include <string_view>

namespace tallyglass {

// The sign-in each service is pinned to, kept in the settings under one key as
// {"claude": "claude-code", …}; a service without an entry (or with a name this version
// does not know) uses Automatic.
namespace SignInPins {

inline constexpr std::string_view key = "signin.pinned.v1";

std::optional<SignInSourceKind> pinned(const SettingsStore& settings, ProviderID provider);
// The change of the key that pins the service (none: back to Automatic), keeping the
// other services' pins as stored.
SettingsStore::Change change(ProviderID provider, std::optional<SignInSourceKind> kind);

}  // namespace SignInPins

}  // namespace tallyglass
