/*
 * Keeps one token and its expiry behind one mutex, so each read, store and clear sees a pair
 * written by a single call.
 */
#include "providers/openai/AccessTokenCache.h"

#include <algorithm>

namespace tallyglass {

std::optional<std::string> AccessTokenCache::cached(Date now) const {
    std::lock_guard lock(mutex_);
    if (!token_ || !expiry_ || !(*expiry_ > now)) return std::nullopt;
    return token_;
}

void AccessTokenCache::store(std::string token, std::optional<Date> sessionExpiry, Date now) {
    const Date capped = now.addingTimeInterval(maximumAge);
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
    // Example: now 12:00 with a session ending 12:10 gives expiry 12:10; with no session expiry it
    // gives 12:30.
    expiry_ = sessionExpiry ? std::min(capped, *sessionExpiry) : capped;
}

void AccessTokenCache::clear() {
    std::lock_guard lock(mutex_);
    token_.reset();
    expiry_.reset();
}

}  // namespace tallyglass
