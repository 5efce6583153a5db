#include "model/ProviderError.h"

#include <utility>

namespace tallyglass {
namespace {

std::string describe(ProviderError::Kind kind, const std::string& message, int status) {
    using Kind = ProviderError::Kind;
    switch (kind) {
    case Kind::authRequired:
    case Kind::notEntitled:
    case Kind::parseFailed:
    case Kind::network: return message;
    case Kind::httpError: return "HTTP " + std::to_string(status);
    case Kind::rateLimited: return "Rate limited \u2014 backing off.";
    case Kind::serverError: return "Server error (" + std::to_string(status) + ") \u2014 retrying.";
    case Kind::invalidResponse: return "Invalid response from server.";
    }
    return message;
}

}  // namespace

ProviderError::ProviderError(Kind kind, std::string message, int status,
                             std::optional<double> retryAfter)
    : kind_(kind), message_(std::move(message)), status_(status), retryAfter_(retryAfter),
      description_(describe(kind_, message_, status_)) {}

ProviderError ProviderError::authRequired(std::string m) { return {Kind::authRequired, std::move(m), 0, {}}; }
ProviderError ProviderError::notEntitled(std::string m) { return {Kind::notEntitled, std::move(m), 0, {}}; }
ProviderError ProviderError::parseFailed(std::string m) { return {Kind::parseFailed, std::move(m), 0, {}}; }
ProviderError ProviderError::httpError(int status) { return {Kind::httpError, {}, status, {}}; }
ProviderError ProviderError::rateLimited(std::optional<double> retryAfter) {
    return {Kind::rateLimited, {}, 0, retryAfter};
}
ProviderError ProviderError::serverError(int status) { return {Kind::serverError, {}, status, {}}; }
ProviderError ProviderError::network(std::string m) { return {Kind::network, std::move(m), 0, {}}; }
ProviderError ProviderError::invalidResponse() { return {Kind::invalidResponse, {}, 0, {}}; }

}  // namespace tallyglass
