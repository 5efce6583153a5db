#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace tallyglass {

// Every way reading the stored GitHub token can fail, with the sentence the Copilot
// card shows. The token itself never appears in any of these texts.
//
// denied() statuses are stable numbers made from the failing library's error domain
// and that domain's own code, so the same failure reads the same on every run
// (the raw GLib domain quark changes from process to process):
//   1000 + code  libsecret's SecretError (1001 protocol, 1003 no such object, ...)
//   2000 + code  GDBusError (2002 no Secret Service on the bus, 2009 access denied, ...)
//   3000 + code  GIOError (3001 bus socket missing, 3024 timed out, ...)
//   9000 + code  any other error domain
// unavailable() carries the same kind of number: there was no D-Bus session to reach
// the keyring through at all (a cron job, a bare console), which no token entry fixes.
class KeychainError : public std::exception {
public:
    enum class Kind { denied, notFound, unreadable, aclMismatch, unavailable };

    // An empty message becomes "unknown", the word shown when the keyring gave no text.
    static KeychainError denied(std::int32_t status, std::string message);
    static KeychainError notFound();
    static KeychainError unreadable();
    static KeychainError aclMismatch();
    static KeychainError unavailable(std::int32_t status, std::string message);

    Kind kind() const { return kind_; }
    // The payload of denied and unavailable; 0 and empty otherwise.
    std::int32_t status() const { return status_; }
    const std::string& message() const { return message_; }

    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const KeychainError& a, const KeychainError& b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_ && a.message_ == b.message_;
    }

private:
    KeychainError(Kind kind, std::int32_t status, std::string message);

    Kind kind_;
    std::int32_t status_ = 0;
    std::string message_;
    std::string description_;
};

}  // namespace tallyglass
