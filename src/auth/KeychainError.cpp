#include "auth/KeychainError.h"

#include <utility>

namespace tallyglass {

namespace {

std::string describe(KeychainError::Kind kind, std::int32_t status, const std::string& message) {
    switch (kind) {
        case KeychainError::Kind::denied:
            return "The system keyring refused access to the stored token (" + std::to_string(status) + ": " + message +
                   ").";
        case KeychainError::Kind::notFound: return "No token stored.";
        case KeychainError::Kind::unreadable: return "The stored token could not be decoded.";
        case KeychainError::Kind::aclMismatch: return "The system keyring is locked \u2014 unlock it, then refresh.";
        case KeychainError::Kind::unavailable: return "The Secret Service is not available (" + message + ").";
    }
    return {};
}

}  // namespace

KeychainError::KeychainError(Kind kind, std::int32_t status, std::string message)
    : kind_(kind), status_(status), message_(std::move(message)), description_(describe(kind_, status_, message_)) {}

KeychainError KeychainError::denied(std::int32_t status, std::string message) {
    if (message.empty()) message = "unknown";
    return KeychainError(Kind::denied, status, std::move(message));
}

KeychainError KeychainError::notFound() { return KeychainError(Kind::notFound, 0, {}); }

KeychainError KeychainError::unreadable() { return KeychainError(Kind::unreadable, 0, {}); }

KeychainError KeychainError::aclMismatch() { return KeychainError(Kind::aclMismatch, 0, {}); }

KeychainError KeychainError::unavailable(std::int32_t status, std::string message) {
    if (message.empty()) message = "no D-Bus session";
    return KeychainError(Kind::unavailable, status, std::move(message));
}

}  // namespace tallyglass
