#include "activity/CallKey.h"

namespace tallyglass {

namespace {

// FNV-1a, then a final mix so that keys differing in their last bytes spread over all
// 64 bits.
constexpr std::uint64_t offsetBasis = 14695981039346656037ull;
constexpr std::uint64_t prime = 1099511628211ull;

std::uint64_t feed(std::uint64_t hash, std::string_view bytes) {
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= prime;
    }
    return hash;
}

std::uint64_t finish(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

}  // namespace

std::uint64_t callKey(std::initializer_list<std::string_view> parts) {
    std::uint64_t hash = offsetBasis;
    for (auto part : parts) {
        hash = feed(hash, part);
        // A separator, so ("ab", "c") and ("a", "bc") differ.
        hash = feed(hash, std::string_view("\x1f", 1));
    }
    return finish(hash);
}

std::uint64_t hashBytes(std::string_view bytes) { return finish(feed(offsetBasis, bytes)); }

}  // namespace tallyglass
