#pragma once

#include "net/HTTPRequest.h"
#include "net/HTTPResponse.h"
#include "net/TransferLimits.h"
#include "net/TrustStore.h"

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace tallyglass {

// The HTTP session every client of a program run sends through: the composition root
// makes one and hands it to each adapter. It shares the DNS cache and TLS sessions
// between all transfers, verifies every connection against one parsed copy of the
// system's certificate authorities (TrustStore), and keeps a few idle handles so that
// their open connections are reused by later requests. A stop request wakes a running transfer at once (quitting
// must not wait for the next network event). Held by shared ownership: a refresh left
// running on a detached worker at quit keeps its session alive. All members are safe to
// call from any thread.
class HTTPSession {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    HTTPSession();
    // A session for a run that must end by `deadline` (a one-shot refresh from a script):
    // every transfer ends by then, whatever its own limits, and the clients do not wait
    // past it for a retry.
    explicit HTTPSession(std::optional<Deadline> deadline);
    ~HTTPSession();

    const std::optional<Deadline>& deadline() const { return deadline_; }

    // Sends the request and waits for the whole body, following redirects. Throws
    // TransportError when the transfer fails and CancellationError when `stop` was
    // requested while it ran. Response cookies are not stored anywhere.
    HTTPResponse send(const HTTPRequest& request, const TransferLimits& limits, std::stop_token stop);

    // The schemes a redirect from `url` may lead to: web URLs, and from https only https
    // (a downgrade would let anyone on the path answer for the service).
    static const char* redirectProtocols(std::string_view url);

    HTTPSession(const HTTPSession&) = delete;
    HTTPSession& operator=(const HTTPSession&) = delete;

private:
    // An easy handle and the multi handle it runs in: the multi handle owns the
    // connection cache, so the two are pooled together.
    struct Handle {
        CURL* easy = nullptr;
        CURLM* multi = nullptr;
    };

    Handle acquireHandle();
    void releaseHandle(Handle handle);

    static void lockShared(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlockShared(CURL*, curl_lock_data data, void* self);
    static CURLcode useTrustStore(CURL*, void* sslContext, void* self);

    std::optional<Deadline> deadline_;
    CURLSH* share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks_;
    std::mutex poolMutex_;
    std::vector<Handle> idleHandles_;
    TrustStore trust_;
};

}  // namespace tallyglass
