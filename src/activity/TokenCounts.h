#pragma once

#include <algorithm>
#include <cstdint>

namespace tallyglass {

// The token kinds one API call is billed by, split so that no token is in two kinds:
// summing the fields gives the call's total. Claude's output already includes its
// thinking, so `reasoning` stays 0 there; Codex reports reasoning inside its output and
// cached input inside its input, and its reader takes them out of those fields.
struct TokenCounts {
    std::int64_t input = 0;         // input not read from the cache
    std::int64_t cacheWrite5m = 0;  // input written to the 5-minute cache
    std::int64_t cacheWrite1h = 0;  // input written to the 1-hour cache
    std::int64_t cacheRead = 0;     // input read from the cache (Codex: cached input)
    std::int64_t output = 0;        // output other than reasoning
    std::int64_t reasoning = 0;     // Codex's reasoning output (billed as output)

    std::int64_t total() const { return input + cacheWrite5m + cacheWrite1h + cacheRead + output + reasoning; }

    TokenCounts& operator+=(const TokenCounts& other) {
        input += other.input;
        cacheWrite5m += other.cacheWrite5m;
        cacheWrite1h += other.cacheWrite1h;
        cacheRead += other.cacheRead;
        output += other.output;
        reasoning += other.reasoning;
        return *this;
    }

    TokenCounts& operator-=(const TokenCounts& other) {
        input -= other.input;
        cacheWrite5m -= other.cacheWrite5m;
        cacheWrite1h -= other.cacheWrite1h;
        cacheRead -= other.cacheRead;
        output -= other.output;
        reasoning -= other.reasoning;
        return *this;
    }

    // Field by field the larger: one response written as several lines carries the
    // same usage, except that a line written while the reply streamed may hold less.
    static TokenCounts largest(const TokenCounts& a, const TokenCounts& b) {
        return {std::max(a.input, b.input),
                std::max(a.cacheWrite5m, b.cacheWrite5m),
                std::max(a.cacheWrite1h, b.cacheWrite1h),
                std::max(a.cacheRead, b.cacheRead),
                std::max(a.output, b.output),
                std::max(a.reasoning, b.reasoning)};
    }

    bool empty() const { return total() == 0; }
    friend bool operator==(const TokenCounts&, const TokenCounts&) = default;
};

}  // namespace tallyglass
