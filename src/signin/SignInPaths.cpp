/*
 * Derives a service's sign-in paths from the default cookies.txt location, whose folder also holds
 * every service's browser profile.
 */
#include "signin/SignInPaths.h"

#include "auth/CookieStore.h"

namespace tallyglass {

SignInPaths SignInPaths::forProvider(ProviderID provider) {
    const std::filesystem::path cookiesFile = CookieStore::defaultCookiesFile();
    return SignInPaths{cookiesFile.parent_path() / "webengine" / std::string(rawValue(provider)), cookiesFile};
}

}  // namespace tallyglass
