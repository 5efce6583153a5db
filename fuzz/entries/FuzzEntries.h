#pragma once

#include <span>
#include <string_view>

// Entry points that take one untrusted input each, shared by the fuzzers and by the
// regression test of the normal suite (which replays every kept finding through every
// entry). An entry returns normally for any input it handles as designed — a clean
// rejection included — and throws FuzzFinding (or lets any other exception escape) when
// the code under test misbehaves.
namespace tallyglass::fuzz {

struct FuzzEntry {
    // Also the fuzzer's name: fuzz_<name with dashes as underscores>.
    std::string_view name;
    void (*run)(std::string_view bytes);
};

std::span<const FuzzEntry> fuzzEntries();
const FuzzEntry* findFuzzEntry(std::string_view name);

}  // namespace tallyglass::fuzz
