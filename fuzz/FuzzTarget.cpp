// One libFuzzer target: the entry named by TALLYGLASS_FUZZ_ENTRY at build time.
#include "entries/FuzzEntries.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

const tallyglass::fuzz::FuzzEntry& entry() {
    static const tallyglass::fuzz::FuzzEntry* found = [] {
        const auto* e = tallyglass::fuzz::findFuzzEntry(TALLYGLASS_FUZZ_ENTRY);
        if (e == nullptr) {
            std::fprintf(stderr, "no fuzz entry named %s\n", TALLYGLASS_FUZZ_ENTRY);
            std::abort();
        }
        return e;
    }();
    return *found;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Date texts read the locale and zone from the environment; pin them so that a
    // finding replays the same way anywhere.
    ::setenv("TZ", "UTC", 1);
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    (void)entry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    entry().run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
