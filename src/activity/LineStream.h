#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace tallyglass {

// Splits a log into lines while reading it in fixed chunks, so a file of gigabytes costs
// one buffer, not its size. Each line handed out is followed by lineReadPadding readable
// bytes (JsonLine.h). A line longer than `maxLine` (a pasted file echoed into a log) is
// passed over without being buffered; the count of such lines is reported.
class LineStream {
public:
    using Sink = std::function<void(std::string_view line)>;

    struct Result {
        bool ok = true;
        int error = 0;                // errno of a failed read, or -1 for a damaged zstd frame
        bool stopped = false;         // the stop token asked to end; `endOffset` is still exact
        std::int64_t endOffset = 0;   // plain files: just past the last complete line
        std::int64_t bytesRead = 0;   // bytes taken from the disk
        std::uint64_t longLines = 0;  // lines passed over for their length
    };

    static constexpr std::size_t defaultMaxLine = 8u << 20;

    explicit LineStream(std::size_t maxLine = defaultMaxLine);

    // From `offset` to the end of `fd`, a plain log that may still grow: the last line is
    // handed out only once its newline is there (a half-written line waits for the next
    // scan).
    Result readPlain(int fd, std::int64_t offset, const Sink& sink, std::stop_token stop = {});

    // The whole of a zstd-compressed log (the tools compress only finished files, so a
    // last line without a newline is complete).
    Result readZstd(int fd, const Sink& sink, std::stop_token stop = {});

    // Bytes held between reads (for the memory figures).
    std::size_t capacity() const { return buffer_.capacity(); }
    // Gives a grown buffer back after a file with very long lines.
    void shrink();

private:
    using Fill = std::function<long(char* into, std::size_t room)>;  // <0: error, 0: end
    Result split(const Fill& fill, std::int64_t offset, bool lastLineComplete, const Sink& sink, std::stop_token stop);

    std::size_t maxLine_;
    std::vector<char> buffer_;
};

}  // namespace tallyglass
