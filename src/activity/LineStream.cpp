/*
 * Splits a byte stream into lines for a sink, either from a plain file at an offset or from a
 * zstd-compressed file from its start. Both readers wrap their source in a Fill callback and share
 * split. split reads into one reusable buffer, keeps an unfinished line at the buffer's front
 * between reads, pads each line with zeros for the JSON parser, and drops lines longer than
 * maxLine_. Result reports the offset just past the last whole line handed out, so a later read
 * can resume there.
 */
#include "activity/LineStream.h"

#include "activity/JsonLine.h"

#include <zstd.h>

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tallyglass {

namespace {

// The unit of each read: the buffer starts at this size plus padding and grows only when a long
// line leaves less than a quarter of it free.
constexpr std::size_t chunk = 1u << 20;

struct DCtxFree {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

}  // namespace

LineStream::LineStream(std::size_t maxLine) : maxLine_(maxLine) {}

// Frees the buffer only once a long line has grown it past two chunks, so ordinary reads keep
// reusing it.
void LineStream::shrink() {
    if (buffer_.capacity() > chunk * 2 + lineReadPadding) {
        std::vector<char>().swap(buffer_);
    }
}

LineStream::Result LineStream::split(const Fill& fill, std::int64_t offset, bool lastLineComplete, const Sink& sink,
                                     std::stop_token stop) {
    Result result;
    result.endOffset = offset;
    if (buffer_.size() < chunk + lineReadPadding) buffer_.assign(chunk + lineReadPadding, '\0');
    std::size_t held = 0;            // bytes of an unfinished line at the buffer's start
    bool skipping = false;           // inside a line longer than maxLine_
    std::int64_t position = offset;  // file offset of buffer_[0]
    for (;;) {
        if (stop.stop_requested()) {
            result.stopped = true;
            return result;
        }
        // Room for the next read: a long line may need a larger buffer, up to maxLine_.
        if (buffer_.size() - lineReadPadding - held < chunk / 4) {
            // Doubling is capped at maxLine_ plus a chunk, enough for the longest kept line plus a
            // fresh read.
            const std::size_t wanted = std::min(buffer_.size() * 2, maxLine_ + chunk + lineReadPadding);
            if (wanted > buffer_.size()) buffer_.resize(wanted);
        }
        // The read leaves the last lineReadPadding bytes free, so the zeros written after the data
        // always fit.
        const long got = fill(buffer_.data() + held, buffer_.size() - lineReadPadding - held);
        if (got < 0) {
            result.ok = false;
            result.error = static_cast<int>(-got);
            return result;
        }
        if (got == 0) break;
        result.bytesRead += got;
        const std::size_t filled = held + static_cast<std::size_t>(got);
        std::memset(buffer_.data() + filled, 0, lineReadPadding);
        std::size_t start = 0;
        while (start < filled) {
            const char* newline = static_cast<const char*>(std::memchr(buffer_.data() + start, '\n', filled - start));
            if (!newline) break;
            const std::size_t end = static_cast<std::size_t>(newline - buffer_.data());
            // The newline that ends a skipped over-long line is consumed without handing anything
            // out.
            if (skipping) {
                skipping = false;
            } else if (end - start > maxLine_) {
                ++result.longLines;
            } else if (end > start) {
                sink(std::string_view(buffer_.data() + start, end - start));
            }
            start = end + 1;
            // endOffset advances only past complete lines, so a trailing partial line is read
            // again on resume.
            result.endOffset = position + static_cast<std::int64_t>(start);
        }
        held = filled - start;
        if (held >= maxLine_) {
            // Too long to be a line worth reading: drop what is held and everything up to
            // its newline.
            if (!skipping) ++result.longLines;
            // While skipping, each later fill is dropped whole until a newline appears; that
            // newline then clears skipping.
            skipping = true;
            position += static_cast<std::int64_t>(filled);
            held = 0;
            continue;
        }
        // Moves the partial line to the front so the next read appends to it, keeping position as
        // the file offset of buffer_[0].
        if (start > 0 && held > 0) std::memmove(buffer_.data(), buffer_.data() + start, held);
        position += static_cast<std::int64_t>(start);
    }
    // Only the zstd reader passes lastLineComplete, so there a final line without a newline is
    // handed out; for plain files it waits for more data.
    if (lastLineComplete && held > 0 && !skipping) {
        std::memset(buffer_.data() + held, 0, lineReadPadding);
        sink(std::string_view(buffer_.data(), held));
        result.endOffset = position + static_cast<std::int64_t>(held);
    }
    return result;
}

LineStream::Result LineStream::readPlain(int fd, std::int64_t offset, const Sink& sink, std::stop_token stop) {
    if (lseek(fd, offset, SEEK_SET) < 0) {
        Result failed;
        failed.ok = false;
        failed.error = errno;
        failed.endOffset = offset;
        return failed;
    }
    // Retries reads interrupted by signals and returns other errors negated, as split expects.
    const Fill fill = [fd](char* into, std::size_t room) -> long {
        for (;;) {
            const ssize_t n = ::read(fd, into, room);
            if (n >= 0) return static_cast<long>(n);
            if (errno != EINTR) return -static_cast<long>(errno);
        }
    };
    return split(fill, offset, false, sink, stop);
}

LineStream::Result LineStream::readZstd(int fd, const Sink& sink, std::stop_token stop) {
    std::unique_ptr<ZSTD_DCtx, DCtxFree> context(ZSTD_createDCtx());
    if (!context) {
        Result failed;
        failed.ok = false;
        failed.error = ENOMEM;
        return failed;
    }
    std::vector<char> input(ZSTD_DStreamInSize());
    ZSTD_inBuffer in{input.data(), 0, 0};
    bool inputEnded = false;
    std::int64_t compressedRead = 0;
    const Fill fill = [&](char* into, std::size_t room) -> long {
        ZSTD_outBuffer out{into, room, 0};
        // Loops until some output exists, since a decompress step may consume input without
        // producing any, and returning 0 would end split early.
        while (out.pos == 0) {
            if (in.pos == in.size && !inputEnded) {
                ssize_t n;
                do n = ::read(fd, input.data(), input.size());
                while (n < 0 && errno == EINTR);
                if (n < 0) return -static_cast<long>(errno);
                if (n == 0) inputEnded = true;
                compressedRead += n;
                in = ZSTD_inBuffer{input.data(), static_cast<std::size_t>(n), 0};
            }
            if (inputEnded && in.pos == in.size) return 0;
            const std::size_t status = ZSTD_decompressStream(context.get(), &out, &in);
            if (ZSTD_isError(status)) return -EILSEQ;
        }
        return static_cast<long>(out.pos);
    };
    Result result = split(fill, 0, true, sink, stop);
    // bytesRead reports compressed bytes, not the decompressed bytes split counted.
    result.bytesRead = compressedRead;
    return result;
}

}  // namespace tallyglass
