#pragma once

#include "auth/Cookie.h"

#include <vector>

namespace tallyglass {

// The sign-in browser's persistent cookie jar, the only credential store of the
// web-session services. Implementations: the browser profiles on disk, and an in-memory
// jar for tests.
class BrowserCookieJar {
public:
    virtual ~BrowserCookieJar() = default;
    // Every cookie of the jar, in the jar's order.
    virtual std::vector<Cookie> allCookies() = 0;
    // Deletes one cookie (matched by name, domain and path); returns when done.
    virtual void deleteCookie(const Cookie& cookie) = 0;
};

}  // namespace tallyglass
