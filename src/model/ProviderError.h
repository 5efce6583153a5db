#pragma once

#include "model/Date.h"

#include <exception>
#include <optional>
#include <string>

namespace tallyglass {

// The one failure type of adapters and the HTTP client. errorDescription() (also what())
// is the exact sentence shown in the service's card; only authRequired means the
// credential is gone.
class ProviderError : public std::exception {
public:
    enum class Kind {
        authRequired,
        notEntitled,
        parseFailed,
        httpError,
        rateLimited,
        serverError,
        network,
        invalidResponse,
    };

    static ProviderError authRequired(std::string message);
    static ProviderError notEntitled(std::string message);
    static ProviderError parseFailed(std::string message);
    // `message` is the service's own explanation, already cleaned and bounded by the
    // caller; the description is that text when there is one, else "HTTP <status>".
    static ProviderError httpError(int status, std::string message = {});
    static ProviderError rateLimited(std::optional<double> retryAfter);
    // A Retry-After that a run which ends before then does not wait for: the description
    // says when to try again ("Rate limited — try again at 14:05.").
    static ProviderError rateLimited(double retryAfter, Date tryAgainAt);
    static ProviderError serverError(int status);
    // A 3xx that pointed away from the service and was not followed (a request that
    // carries a token stays with its origin): "Claude redirected to example.com, which was
    // refused (HTTP 302).". An httpError of that status.
    static ProviderError redirectRefused(int status, const std::string& service, const std::string& host);
    // `detail` is the transport's own technical account ("Failed to connect to claude.ai
    // port 443 after 3 ms: Couldn't connect to server"): not for the card, but kept for a
    // bug report.
    static ProviderError network(std::string message, std::string detail = {});
    static ProviderError invalidResponse();

    Kind kind() const { return kind_; }
    // The payload of authRequired, notEntitled, parseFailed and network, the service's
    // message of httpError, and the text of a rateLimited with a time to try again; empty
    // otherwise.
    const std::string& message() const { return message_; }
    // The technical text of a network failure; empty otherwise.
    const std::string& detail() const { return detail_; }
    // The payload of httpError and serverError; 0 otherwise.
    int status() const { return status_; }
    // The payload of rateLimited.
    std::optional<double> retryAfter() const { return retryAfter_; }
    // The longest Retry-After the HTTP client waits for. A longer one ends the request as
    // rateLimited at once, and its description then names the wait.
    static constexpr double maxRetryAfterSeconds = 15 * 60;

    bool isAuthRequired() const { return kind_ == Kind::authRequired; }
    const std::string& errorDescription() const { return description_; }
    // The description for a run that does not try again by itself (a one-shot refresh):
    // the same, without a promise of retrying or backing off.
    std::string finalDescription() const;
    const char* what() const noexcept override { return description_.c_str(); }

    // The detail is diagnostics, not part of what the error is.
    friend bool operator==(const ProviderError& a, const ProviderError& b) {
        return a.kind_ == b.kind_ && a.message_ == b.message_ && a.status_ == b.status_ &&
               a.retryAfter_ == b.retryAfter_;
    }

private:
    ProviderError(Kind kind, std::string message, int status, std::optional<double> retryAfter);

    Kind kind_;
    std::string message_;
    std::string detail_;
    int status_ = 0;
    std::optional<double> retryAfter_;
    std::string description_;
};

}  // namespace tallyglass
