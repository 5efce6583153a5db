#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tallyglass {

// Every line a LineStream hands out is followed by at least this many readable bytes
// (the next line's, or the buffer's padding), which lets the JSON parser read it in
// place with wide loads instead of copying it first.
inline constexpr std::size_t lineReadPadding = 64;

// One reusable JSON parser for log lines (simdjson's on-demand parser, kept out of the
// headers): it owns the buffers that one line's parse needs, grown to the longest line
// seen, so a scan allocates next to nothing per line. Not thread-safe; one per scan.
class JsonLineParser {
public:
    JsonLineParser();
    ~JsonLineParser();
    JsonLineParser(const JsonLineParser&) = delete;
    JsonLineParser& operator=(const JsonLineParser&) = delete;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tallyglass
