#include "auth/SessionImport.h"

#include "auth/BrowserIdentityStore.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "auth/LocalFile.h"
#include "auth/PrivateFiles.h"

#include <unistd.h>
#include "model/ProviderTraits.h"

namespace tallyglass {

std::vector<std::string> SessionImport::ServiceCookies::cookieNames() const {
    std::vector<std::string> names;
    names.reserve(cookies.size());
    for (const Cookie& cookie : cookies) names.push_back(cookie.name);
    return names;
}

std::optional<std::string> SessionImport::refusal(const Cookie& cookie) {
    if (!CookiesFile::isRepresentable(cookie)) return "it holds a control character";
    if (cookie.value.size() > maximumValueSize) return "its value is larger than 4 KB";
    // Sent as is in a Cookie header, either would add or cut off cookies of its own.
    if (cookie.value.find_first_of(";,") != std::string::npos) return "its value holds ';' or ','";
    return std::nullopt;
}

namespace {

// The reason a cookie named as the session would still carry none to the service.
std::optional<std::string> notASession(const Cookie& cookie, ProviderID provider) {
    if (cookie.value.empty()) return "its value is empty";
    const ProviderTraits& row = traits(provider);
    for (const std::string_view origin : {row.apiOrigin, row.webOrigin}) {
        const std::string root = std::string(origin) + "/";
        if (CookieStore::belongsToURL(cookie, std::string_view(root))) return std::nullopt;
    }
    if (cookie.path.empty() || cookie.path == "/") return "it is not sent to " + std::string(row.webOrigin);
    return "it is limited to the path " + cookie.path;
}

}  // namespace

SessionImport::ServiceCookies SessionImport::select(ProviderID provider, const std::vector<Cookie>& source,
                                                    int64_t now) {
    ServiceCookies result;
    result.provider = provider;
    for (const Cookie& cookie : source) {
        if (!CookieStore::belongsToSession(cookie, provider)) continue;
        if (cookie.expires && *cookie.expires <= now) continue;
        // Decided on what the store will keep: a session cookie it would drop must not
        // make the import look like a success (and cost the session stored before).
        std::optional<std::string> why = refusal(cookie);
        const bool isSession = traits(provider).isSessionCookieName(cookie.name);
        if (!why && isSession) why = notASession(cookie, provider);
        if (why) {
            result.refused.push_back({cookie.name, std::move(*why)});
            continue;
        }
        if (isSession) result.hasSession = true;
        result.cookies.push_back(cookie);
    }
    return result;
}

bool SessionImport::apply(const ServiceCookies& selection, CookieStore& store, BrowserIdentityStore& identities,
                          const std::optional<std::string>& userAgent, std::string* why,
                          const std::optional<FollowedBrowser>& followed) {
    if (!selection.hasSession) return false;
    const auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    // The identity first: it is the easier one to put back, byte for byte, when cookies.txt
    // then cannot be written.
    const std::filesystem::path identitiesFile = store.identitiesFile();
    const LocalFile::Reading before =
        LocalFile::read(identitiesFile, LocalFile::smallFileCap, LocalFile::Links::refuse);
    const bool identityStored = identities.setIdentity(selection.provider, userAgent, followed);
    if (!identityStored) return fail(identitiesFile.string() + " could not be written");
    if (!store.replaceSession(selection.provider, selection.cookies)) {
        if (before.ok()) {
            PrivateFiles::writeAtomically(identitiesFile, before.bytes);
        } else if (before.problem == LocalFile::Problem::missing) {
            ::unlink(identitiesFile.c_str());
        }
        return fail(store.problem().value_or(store.cookiesFile().string() + " could not be written"));
    }
    return true;
}

}  // namespace tallyglass
