#pragma once

#include "model/Date.h"

#include <mutex>
#include <optional>
#include <string>

namespace tallyglass {

// The ChatGPT access token, kept in memory only, for at most 30 minutes and never past
// the session it came from: the OpenAI adapter owns one and clears it when told the
// session was cleared. Thread-safe: refreshes on several worker threads read and fill it
// one at a time. The token is a credential and never leaves this object except to be sent
// as a bearer to the ChatGPT origin.
class AccessTokenCache {
public:
    static constexpr double maximumAge = 30 * 60;

    // The token while it is still valid at `now`; it is served up to the instant it expires.
    std::optional<std::string> cached(Date now) const;
    // Keeps the token until the earlier of now + 30 minutes and the session's expiry.
    void store(std::string token, std::optional<Date> sessionExpiry, Date now);
    void clear();

private:
    mutable std::mutex mutex_;
    std::optional<std::string> token_;
    std::optional<Date> expiry_;
};

}  // namespace tallyglass
