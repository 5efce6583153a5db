#pragma once

#include "model/DecodingError.h"
#include "model/ProviderError.h"
#include "model/ProviderID.h"
#include "net/DecodingStyle.h"
#include "net/Endpoint.h"
#include "net/HTTPRequest.h"
#include "net/HTTPResponse.h"
#include "net/RequestAuth.h"
#include "net/TransferLimits.h"
#include "net/TransportError.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

class CookieStore;
class HTTPSession;

// How one provider talks to its service: builds and authenticates requests, sends them
// through the program's HTTP session, retries transient failures, maps every unusable
// outcome to exactly one ProviderError and decodes bodies with the provider's style.
//
// A plain value; blocking calls meant for worker threads. A stop request on the token
// ends a fetch promptly with CancellationError (never a ProviderError).
struct HTTPClient {
    ProviderID provider = ProviderID::claude;
    DecodingStyle style{};
    // Attempts per request; at least one is always made.
    int maxAttempts = 1;

    // Seams for tests. `limits` bounds each transfer. `wait`, when set, replaces the
    // pause before a retry (seconds to wait, the fetch's stop token); the default sleeps
    // on the monotonic clock and throws CancellationError when a stop is requested.
    TransferLimits limits{};
    std::function<void(double seconds, std::stop_token stop)> wait{};
    // The cookie storage whose snapshot RequestAuth::cookies() requests carry; null: such
    // requests carry no cookies (the adapters send a session credential instead). Not
    // owned: the store outlives every client that reads it.
    CookieStore* cookies = nullptr;
    // The session every request goes through, shared with the program's other clients
    // (the composition root makes it). Required: a client without one fails each request
    // with std::logic_error.
    std::shared_ptr<HTTPSession> session{};

    // The decoded body. T may be std::optional<Record>: a JSON null body is then absent.
    // A body that does not decode is captured and ends as parseFailed.
    template <class T>
    T fetch(const Endpoint& endpoint, const RequestAuth& auth, std::stop_token stop = {}) const {
        const std::string body = fetchData(endpoint, auth, stop);
        try {
            return style.makeDecoder().template decode<T>(body);
        } catch (const DecodingError& error) {
            throw formatChanged(endpoint, auth, body, error);
        }
    }

    // The body of a successful response, after up to maxAttempts attempts. A Retry-After
    // longer than ProviderError::maxRetryAfterSeconds is not waited for: the fetch ends
    // rateLimited at once. Nor is any wait that would end past the session's deadline: the
    // failure is thrown then, a Retry-After as "try again at <time>". A final transport
    // failure becomes network with a plain text naming the host, libcurl's own text as its
    // detail.
    std::string fetchData(const Endpoint& endpoint, const RequestAuth& auth, std::stop_token stop = {}) const;

    // One request, no retries: the body of a 2xx response with content. Throws the
    // mapped ProviderError (after capturing the body), TransportError or CancellationError.
    std::string attemptOnce(const Endpoint& endpoint, const RequestAuth& auth, std::stop_token stop = {}) const;

    // The request for an endpoint: URL with its query, Accept, User-Agent, the
    // endpoint's headers, then the credentials. An unusable URL or a header that holds
    // a line break (which would smuggle in further header lines) is invalidResponse.
    HTTPRequest makeRequest(const Endpoint& endpoint, const RequestAuth& auth) const;

    // The error for a non-2xx response: decided by its status and, for a refusal (401,
    // 403) or another client error, by what the body says. `secrets` are the values the
    // request carried, kept out of any message shown.
    //   401, and a 403 that speaks of the sign-in or says nothing readable: authRequired,
    //        with the service's explanation (if any) and " — click Connect to sign in again.";
    //   another 403, and 400, 402, 405…499 but 404 and 429: httpError with the service's
    //        explanation, so that "organization has disabled Copilot" is neither a refused
    //        sign-in nor a bare "HTTP 403";
    //   404 notEntitled, 429 rateLimited, 5xx serverError.
    static ProviderError error(const HTTPResponse& response, std::string_view body, ProviderID provider,
                               const std::vector<std::string>& secrets = {});
    // The service's own explanation in an error body (ServiceMessage::in), as a refusal
    // shows it: followed by " — click Connect to sign in again."; none without one.
    static std::optional<std::string> refusalMessage(std::string_view body,
                                                     const std::vector<std::string>& secrets = {});
    // Transport failures that may pass on their own: timeouts, name lookup, refused or
    // dropped connections. Certificate and protocol failures are final.
    static bool isRetryable(const TransportError& error);
    // A Retry-After value as a number of seconds; none for a date, a negative or a
    // non-finite number.
    static std::optional<double> retryAfterSeconds(std::string_view header);

private:
    // Pause before attempt `attempt + 1` after the given failure.
    static double delayAfter(const ProviderError& error, int attempt);
    static double backoffDelay(int attempt);
    void pause(double seconds, std::stop_token stop) const;
    // Whether a wait of `seconds` and a retry after it still end before the session's
    // deadline (always, without one).
    bool fitsDeadline(double seconds) const;
    ProviderError formatChanged(const Endpoint& endpoint, const RequestAuth& auth, std::string_view body,
                                const DecodingError& error) const;
};

}  // namespace tallyglass
