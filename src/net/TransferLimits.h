#pragma once

#include <chrono>
#include <cstddef>

namespace tallyglass {

// Limits of one transfer. The defaults are the program's; tests shrink them so that a
// server that never answers fails within a second.
struct TransferLimits {
    // Establishing the connection (name lookup, TCP, TLS).
    std::chrono::milliseconds connectTimeout{20'000};
    // A transfer that moves less than one byte per second for this long is abandoned:
    // an idle timeout, like a browser's request timeout. Whole seconds, at least 1.
    std::chrono::seconds idleTimeout{20};
    // The whole transfer, redirects included.
    std::chrono::milliseconds totalTimeout{45'000};
    // Largest body accepted (after content decoding); a bigger one ends the transfer.
    std::size_t maxBodyBytes = std::size_t{8} * 1024 * 1024;
};

}  // namespace tallyglass
