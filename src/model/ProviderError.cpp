#include "model/ProviderError.h"

#include "model/DateTexts.h"

#include <cmath>
#include <utility>

namespace tallyglass {
namespace {

// "about 28 hours", "about 20 minutes": the wait a server asked for, rounded up.
std::string waitText(double seconds) {
    constexpr double hour = 3600, day = 24 * hour;
    const auto rounded = [](double value) { return static_cast<long long>(std::ceil(value)); };
    if (seconds > 365 * day) return "more than a year";
    if (seconds >= 2 * day) return "about " + std::to_string(rounded(seconds / day)) + " days";
    if (seconds >= 2 * hour) return "about " + std::to_string(rounded(seconds / hour)) + " hours";
    return "about " + std::to_string(rounded(seconds / 60)) + " minutes";
}

std::string describe(ProviderError::Kind kind, const std::string& message, int status,
                     std::optional<double> retryAfter) {
    using Kind = ProviderError::Kind;
    switch (kind) {
        case Kind::authRequired:
        case Kind::notEntitled:
        case Kind::parseFailed:
        case Kind::network: return message;
        // The service's words say more than the status: "Copilot is disabled by your
        // organization" where "HTTP 403" would send the user guessing.
        case Kind::httpError: return message.empty() ? "HTTP " + std::to_string(status) : message;
        case Kind::rateLimited:
            if (!message.empty()) return message;
            if (retryAfter && *retryAfter > ProviderError::maxRetryAfterSeconds) {
                return "Rate limited \u2014 the service asks to wait " + waitText(*retryAfter) + ".";
            }
            return "Rate limited \u2014 backing off.";
        case Kind::serverError: return "Server error (" + std::to_string(status) + ") \u2014 retrying.";
        case Kind::invalidResponse: return "Invalid response from server.";
    }
    return message;
}

}  // namespace

ProviderError::ProviderError(Kind kind, std::string message, int status, std::optional<double> retryAfter)
    : kind_(kind),
      message_(std::move(message)),
      status_(status),
      retryAfter_(retryAfter),
      description_(describe(kind_, message_, status_, retryAfter_)) {}

ProviderError ProviderError::authRequired(std::string m) { return {Kind::authRequired, std::move(m), 0, {}}; }
ProviderError ProviderError::notEntitled(std::string m) { return {Kind::notEntitled, std::move(m), 0, {}}; }
ProviderError ProviderError::parseFailed(std::string m) { return {Kind::parseFailed, std::move(m), 0, {}}; }
ProviderError ProviderError::httpError(int status, std::string m) {
    return {Kind::httpError, std::move(m), status, {}};
}
ProviderError ProviderError::rateLimited(std::optional<double> retryAfter) {
    return {Kind::rateLimited, {}, 0, retryAfter};
}
ProviderError ProviderError::rateLimited(double retryAfter, Date tryAgainAt) {
    // Within the day the time says it; further off, the date too.
    const std::string when =
        retryAfter < 20 * 3600 ? DateTexts::shortTime(tryAgainAt) : DateTexts::abbreviatedDateShortTime(tryAgainAt);
    return {Kind::rateLimited, "Rate limited \u2014 try again at " + when + ".", 0, retryAfter};
}
ProviderError ProviderError::serverError(int status) { return {Kind::serverError, {}, status, {}}; }
ProviderError ProviderError::redirectRefused(int status, const std::string& service, const std::string& host) {
    return {Kind::httpError,
            service + " redirected to " + host + ", which was refused (HTTP " + std::to_string(status) + ").",
            status,
            {}};
}
ProviderError ProviderError::network(std::string m, std::string detail) {
    ProviderError error{Kind::network, std::move(m), 0, {}};
    error.detail_ = std::move(detail);
    return error;
}
ProviderError ProviderError::invalidResponse() { return {Kind::invalidResponse, {}, 0, {}}; }

std::string ProviderError::finalDescription() const {
    switch (kind_) {
        case Kind::serverError: return "Server error (" + std::to_string(status_) + ").";
        case Kind::rateLimited:
            if (message_.empty() && !(retryAfter_ && *retryAfter_ > maxRetryAfterSeconds)) {
                return "Rate limited \u2014 try again later.";
            }
            return description_;
        default: return description_;
    }
}

}  // namespace tallyglass
