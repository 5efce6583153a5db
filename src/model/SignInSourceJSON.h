#pragma once

#include "model/ProviderID.h"
#include "model/SignInSource.h"

#include <nlohmann/json.hpp>

#include <optional>

// A sign-in source as JSON, for files and scripts: {"kind": "claude-code", "name": "Claude
// Code", "place": "~/.claude/.credentials.json"}. Never a secret: the source holds none.
namespace tallyglass::SignInSourceJSON {

// The kind's stable name, the short name the interface shows, and where it was found.
nlohmann::json description(const SignInSource& source);
// The source a description names (its kind and place; the name follows from them). None
// when it is not an object or its kind is unknown (written by a newer build).
std::optional<SignInSource> fromDescription(ProviderID provider, const nlohmann::json& json);

}  // namespace tallyglass::SignInSourceJSON
