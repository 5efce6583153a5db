#include "net/HTTPClient.h"

#include "auth/BrowserIdentity.h"
#include "auth/CookieStore.h"
#include "model/CancellationError.h"
#include "model/Date.h"
#include "model/Decoder.h"
#include "model/ServiceText.h"
#include "model/URL.h"
#include "net/HTTPSession.h"
#include "net/InterruptibleSleep.h"
#include "net/RawCapture.h"
#include "net/RequestURL.h"
#include "net/SecretRedaction.h"
#include "net/ServiceMessage.h"
#include "net/TransportFailureText.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <random>
#include <stdexcept>

namespace tallyglass {
namespace {

constexpr std::string_view sessionExpired = "Session expired — click Connect to sign in again.";
constexpr std::string_view signInAgain = " — click Connect to sign in again.";

// Header names and values end up as raw header lines; CR, LF or NUL in either would
// let a value add lines of its own.
bool isSafeHeaderText(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool isSafeHeader(std::string_view name, std::string_view value) {
    return !name.empty() && name.find(':') == std::string_view::npos &&
           name.find_first_of(" \t") == std::string_view::npos && isSafeHeaderText(name) && isSafeHeaderText(value);
}

// A token travels only over HTTPS; plain http is allowed to this machine alone (the
// loopback servers that stand in for the services in tests).
bool isConfinable(std::string_view url) {
    const std::optional<URL> parsed = URL::parse(url);
    if (!parsed) return false;
    if (parsed->scheme == "https") return true;
    return parsed->scheme == "http" &&
           (parsed->host == "127.0.0.1" || parsed->host == "localhost" || parsed->host == "[::1]");
}

// Well above any real token or session (a few KiB) and the cookie header a browser sends,
// below what servers accept in one header line.
constexpr std::size_t maxHeaderValueBytes = 32 * 1024;

ProviderError oversizedHeader(std::string_view name, std::size_t bytes) {
    const std::string size = std::to_string((bytes + 1023) / 1024) + " KiB";
    if (name == "Authorization") {
        return ProviderError::authRequired("The sign-in's token is too large to send (" + size +
                                           ") \u2014 sign in again.");
    }
    if (name == "Cookie") {
        return ProviderError::authRequired("The stored session is too large to send (" + size +
                                           ") \u2014 sign in again.");
    }
    return ProviderError::invalidResponse();
}

double jitter() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 0.4)(generator);
}

// A server may ask for any wait; one asking for more than the ceiling would hang a
// status-bar script for hours. Such a request ends rate-limited at once (its text names the
// wait) and the app's own back-off decides when to ask again.
bool exceedsWaitCeiling(const ProviderError& error) {
    return error.kind() == ProviderError::Kind::rateLimited && error.retryAfter() &&
           *error.retryAfter() > ProviderError::maxRetryAfterSeconds;
}

bool isRetried(const ProviderError& error) {
    switch (error.kind()) {
        case ProviderError::Kind::rateLimited:
        case ProviderError::Kind::serverError:
        case ProviderError::Kind::network: return true;
        default: return false;
    }
}

}  // namespace

HTTPRequest HTTPClient::makeRequest(const Endpoint& endpoint, const RequestAuth& auth) const {
    std::optional<std::string> url = requestURL(endpoint.url, endpoint.query);
    if (!url) throw ProviderError::invalidResponse();

    HTTPRequest request;
    request.method = std::string(rawValue(endpoint.method));
    request.url = std::move(*url);
    request.body = endpoint.body;
    request.headers.set("Accept", "application/json");
    request.headers.set("User-Agent", std::string(userAgent));
    for (const auto& [name, value] : endpoint.headers) request.headers.set(name, value);

    switch (auth.kind()) {
        case RequestAuth::Kind::token: request.headers.set("Authorization", "token " + auth.tokenText()); break;
        case RequestAuth::Kind::bearer:
            request.headers.set("Authorization", "Bearer " + auth.tokenText());
            for (const auto& [name, value] : auth.headers()) request.headers.set(name, value);
            break;
        case RequestAuth::Kind::cookies:
            // The shared cookie storage is kept current by the main thread (from the
            // sign-in browser's jar); requests only read its latest snapshot.
            if (std::string cookie = cookies != nullptr ? cookies->cookieHeader(request.url) : std::string();
                !cookie.empty()) {
                request.headers.set("Cookie", std::move(cookie));
            }
            break;
        case RequestAuth::Kind::session:
            if (const std::optional<URL> parsed = URL::parse(request.url); parsed && auth.sessionCookies()) {
                if (std::string cookie = CookieStore::cookieHeader(*auth.sessionCookies(), *parsed); !cookie.empty()) {
                    request.headers.set("Cookie", std::move(cookie));
                }
            }
            break;
    }
    if (!auth.userAgent().empty()) request.headers.set("User-Agent", auth.userAgent());
    if (auth.confinedToOrigin()) {
        if (!isConfinable(request.url)) throw ProviderError::invalidResponse();
        request.sameOriginRedirectsOnly = true;
    }

    for (const auto& [name, value] : request.headers.fields()) {
        if (!isSafeHeader(name, value)) throw ProviderError::invalidResponse();
        // Servers drop a request whose header is this large without a word, which would
        // read as a network that is down; a credential that size cannot be a real one.
        if (value.size() > maxHeaderValueBytes) throw oversizedHeader(name, value.size());
    }
    return request;
}

std::string HTTPClient::attemptOnce(const Endpoint& endpoint, const RequestAuth& auth, std::stop_token stop) const {
    HTTPRequest request = makeRequest(endpoint, auth);
    if (auth.kind() == RequestAuth::Kind::cookies && auth.userAgent().empty() && cookies != nullptr) {
        // A service binds its session to the browser that earned it: a session imported
        // from the user's own browser goes out as that browser.
        request.headers.set("User-Agent", cookies->userAgent(provider));
    }
    if (!session) throw std::logic_error("HTTPClient: no HTTP session to send through");
    HTTPResponse response = session->send(request, limits, stop);
    if (response.status <= 0) throw ProviderError::invalidResponse();

    if (request.sameOriginRedirectsOnly && response.status >= 300 && response.status <= 399) {
        // A token request follows redirects within its origin only (HTTPSession); one that
        // leads elsewhere ends here, and the user learns where it pointed.
        if (const std::optional<std::string> location = response.headers.value("Location")) {
            throw ProviderError::redirectRefused(response.status, std::string(displayName(provider)),
                                                 ServiceText::bounded(hostOf(*location), 253));
        }
    }
    if (response.status < 200 || response.status > 299) {
        const std::vector<std::string> secrets = requestSecrets(request);
        RawCapture::dump(provider, "HTTP" + std::to_string(response.status) + "-" + endpoint.captureName, response.body,
                         std::nullopt, secrets);
        throw error(response, response.body, provider, secrets);
    }
    if (response.status == 204 || response.body.empty()) {
        RawCapture::dump(provider, "EMPTY-" + endpoint.captureName, response.body, std::nullopt,
                         requestSecrets(request));
        throw ProviderError::authRequired(std::string(displayName(provider)) +
                                          " returned an empty session — click Connect to sign in.");
    }
    return std::move(response.body);
}

std::string HTTPClient::fetchData(const Endpoint& endpoint, const RequestAuth& auth, std::stop_token stop) const {
    const int attempts = std::max(maxAttempts, 1);
    for (int attempt = 1;; ++attempt) {
        if (stop.stop_requested()) throw CancellationError();
        try {
            return attemptOnce(endpoint, auth, stop);
        } catch (const ProviderError& failure) {
            if (!isRetried(failure) || attempt >= attempts || exceedsWaitCeiling(failure)) throw;
            const double delay = delayAfter(failure, attempt);
            if (!fitsDeadline(delay)) {
                // Said as it is, never slept: the run would be over before the retry.
                if (failure.kind() == ProviderError::Kind::rateLimited && failure.retryAfter()) {
                    throw ProviderError::rateLimited(*failure.retryAfter(),
                                                     Date::now().addingTimeInterval(*failure.retryAfter()));
                }
                throw;
            }
            pause(delay, stop);
        } catch (const TransportError& failure) {
            const double delay = backoffDelay(attempt);
            if (!isRetryable(failure) || attempt >= attempts || !fitsDeadline(delay)) {
                throw ProviderError::network(transportFailureText(failure, endpoint.url), failure.message());
            }
            pause(delay, stop);
        }
    }
}

bool HTTPClient::fitsDeadline(double seconds) const {
    if (!session || !session->deadline()) return true;
    // The retry needs time of its own after the wait: a wait that ends right at the
    // deadline would only lead to a request that cannot be made.
    const auto wakes =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::min(seconds, 1e9) + 1.0));
    return wakes < *session->deadline();
}

ProviderError HTTPClient::error(const HTTPResponse& response, std::string_view body, ProviderID provider,
                                const std::vector<std::string>& secrets) {
    const int status = response.status;
    const auto refused = [&] {
        return ProviderError::authRequired(refusalMessage(body, secrets).value_or(std::string(sessionExpired)));
    };
    if (status == 401) return refused();
    if (status == 403) {
        // A 403 is also how services say "not for this account" (a plan, an
        // organization's policy, a region). Only a refusal of the sign-in itself may send
        // the user to sign in again or the sign-in chain on to the next source; a bare
        // 403 (an empty body, a web page) is still most often an expired session.
        const std::optional<std::string> message = ServiceMessage::in(body, secrets);
        if (!message || ServiceMessage::speaksOfSignIn(body)) return refused();
        return ProviderError::httpError(status, *message);
    }
    if (status == 404) {
        return ProviderError::notEntitled(std::string(displayName(provider)) + " has no usage data for this account.");
    }
    if (status == 429) {
        const std::optional<std::string> header = response.headers.value("Retry-After");
        return ProviderError::rateLimited(header ? retryAfterSeconds(*header) : std::nullopt);
    }
    if (status >= 500 && status <= 599) return ProviderError::serverError(status);
    if (status >= 400 && status <= 499) {
        return ProviderError::httpError(status, ServiceMessage::in(body, secrets).value_or(std::string()));
    }
    return ProviderError::httpError(status);
}

std::optional<std::string> HTTPClient::refusalMessage(std::string_view body, const std::vector<std::string>& secrets) {
    const std::optional<std::string> message = ServiceMessage::in(body, secrets);
    if (!message) return std::nullopt;
    return *message + std::string(signInAgain);
}

bool HTTPClient::isRetryable(const TransportError& error) {
    switch (error.code()) {
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return true;
        default: return false;
    }
}

std::optional<double> HTTPClient::retryAfterSeconds(std::string_view header) {
    const auto first = header.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    header = header.substr(first, header.find_last_not_of(" \t") - first + 1);
    double seconds = 0;
    const auto [end, failure] = std::from_chars(header.data(), header.data() + header.size(), seconds);
    if (failure != std::errc() || end != header.data() + header.size()) return std::nullopt;
    // "inf" or "nan" parse as numbers but would stall the refresh forever; a negative
    // wait means nothing. Treat them like a header that is not a number.
    if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
    return seconds;
}

double HTTPClient::delayAfter(const ProviderError& error, int attempt) {
    if (error.kind() == ProviderError::Kind::rateLimited && error.retryAfter()) {
        return *error.retryAfter();  // the server's figure, exactly
    }
    return backoffDelay(attempt);
}

double HTTPClient::backoffDelay(int attempt) {
    const double base = attempt >= 4 ? 8.0 : std::ldexp(1.0, attempt - 1);
    return base + jitter();
}

void HTTPClient::pause(double seconds, std::stop_token stop) const {
    if (wait) {
        wait(seconds, stop);
    } else {
        interruptibleSleep(seconds, stop);
    }
    if (stop.stop_requested()) throw CancellationError();
}

ProviderError HTTPClient::formatChanged(const Endpoint& endpoint, const RequestAuth& auth, std::string_view body,
                                        const DecodingError& error) const {
    // A body may echo the request's own credentials; the capture must not keep them.
    std::vector<std::string> secrets;
    try {
        secrets = requestSecrets(makeRequest(endpoint, auth));
    } catch (const std::exception&) {
        // The request was sent moments ago; if it cannot be rebuilt now, the pattern
        // scrub alone applies.
    }
    RawCapture::dump(provider, endpoint.captureName, body, std::string_view(error.what()), secrets);
    // Only a JSON body the records do not fit is a changed format. A service that answers
    // a success with its own complaint, or a proxy or portal that answers with a page,
    // is said as such: the format is fine, and a bug report about it would mislead.
    const std::string service(displayName(provider));
    const std::string named = " (" + endpoint.captureName + ").";
    if (std::optional<std::string> message = ServiceMessage::in(body, secrets)) {
        return ProviderError::parseFailed(ServiceMessage::shapeOf(body) == ServiceMessage::Shape::json
                                              ? std::move(*message)
                                              : service + " answered: " + *message);
    }
    switch (ServiceMessage::shapeOf(body)) {
        case ServiceMessage::Shape::json: break;
        case ServiceMessage::Shape::webPage:
            return ProviderError::parseFailed(service + " sent a web page, not data" + named);
        case ServiceMessage::Shape::plainText:
        case ServiceMessage::Shape::other:
            return ProviderError::parseFailed(service + " sent an answer that is not JSON" + named);
    }
    return ProviderError::parseFailed(service + " response format changed" + named);
}

}  // namespace tallyglass
