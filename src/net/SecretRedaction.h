#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// Member names whose values are credentials wherever they appear in a JSON body.
bool isSecretMemberName(std::string_view name);

// When `body` is JSON holding at least one secret-bearing member (at any depth), the
// document re-serialised with each such value replaced by "[redacted]". No value when
// the body is not JSON or holds no secret, so the caller can keep the bytes as they are.
std::optional<std::string> redactedSecrets(std::string_view body);

}  // namespace tallyglass
