#include "auth/SessionImport.h"

#include "auth/BrowserIdentityStore.h"
#include "auth/CookieStore.h"
#include "model/ProviderTraits.h"

namespace tallyglass {

std::vector<std::string> SessionImport::ServiceCookies::cookieNames() const {
    std::vector<std::string> names;
    names.reserve(cookies.size());
    for (const Cookie& cookie : cookies) names.push_back(cookie.name);
    return names;
}

SessionImport::ServiceCookies SessionImport::select(ProviderID provider,
                                                    const std::vector<Cookie>& source,
                                                    int64_t now) {
    ServiceCookies result;
    result.provider = provider;
    for (const Cookie& cookie : source) {
        if (!CookieStore::belongsToSession(cookie, provider)) continue;
        if (cookie.expires && *cookie.expires <= now) continue;
        if (traits(provider).isSessionCookieName(cookie.name)) result.hasSession = true;
        result.cookies.push_back(cookie);
    }
    return result;
}

bool SessionImport::apply(const ServiceCookies& selection, CookieStore& store,
                          BrowserIdentityStore& identities,
                          const std::optional<std::string>& userAgent) {
    if (!selection.hasSession) return false;
    if (!store.replaceSession(selection.provider, selection.cookies)) return false;
    return userAgent ? identities.setUserAgent(selection.provider, *userAgent)
                     : identities.clear(selection.provider);
}

}  // namespace tallyglass
