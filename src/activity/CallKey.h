#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace tallyglass {

// A 64-bit key for a call's identity (Claude's message id and request id, Codex's
// response id or running totals). The index keeps calls by this key, as its integer row
// id, which keeps the look-up that every log line makes cheap; at a million calls the
// chance that two different calls share a key is about 1 in 30 million.
std::uint64_t callKey(std::initializer_list<std::string_view> parts);

// The same hash over raw bytes: what the index keeps of a file's first bytes.
std::uint64_t hashBytes(std::string_view bytes);

}  // namespace tallyglass
