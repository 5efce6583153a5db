#pragma once

#include "auth/SecretPointers.h"

namespace tallyglass::secret {

// A schema that finds items by two text attributes alone (SECRET_SCHEMA_DONT_MATCH_NAME):
// items stored by other programs (secret-tool, go-keyring) carry another xdg:schema or
// none, and must still be found. `name` is only what items created with it are marked
// with. The texts must outlive the schema (string literals).
SecretSchema matchedOn(const char* name, const char* first, const char* second);

}  // namespace tallyglass::secret
