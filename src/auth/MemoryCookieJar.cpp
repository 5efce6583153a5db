#include "auth/MemoryCookieJar.h"

#include "auth/CookieIdentity.h"

#include <algorithm>

namespace tallyglass {

MemoryCookieJar::MemoryCookieJar(std::vector<Cookie> cookies) : cookies_(std::move(cookies)) {}

std::vector<Cookie> MemoryCookieJar::allCookies() {
    std::lock_guard lock(mutex_);
    return cookies_;
}

void MemoryCookieJar::deleteCookie(const Cookie& cookie) {
    std::lock_guard lock(mutex_);
    std::erase_if(cookies_, [&](const Cookie& c) { return sameCookieIdentity(c, cookie); });
}

void MemoryCookieJar::setCookie(const Cookie& cookie) {
    std::lock_guard lock(mutex_);
    const auto existing =
        std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) { return sameCookieIdentity(c, cookie); });
    if (existing != cookies_.end()) {
        *existing = cookie;
    } else {
        cookies_.push_back(cookie);
    }
}

}  // namespace tallyglass
