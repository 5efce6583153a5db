#pragma once

#include "auth/FollowedBrowser.h"
#include "model/ProviderID.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tallyglass {

// The User-Agent each service's session was earned with, for sessions imported from the
// user's own browser (services bind a session to the browser that holds it). Kept in
// identities.json beside cookies.txt, written atomically with mode 0600. A service with
// no entry uses the program's own constant (auth/BrowserIdentity.h), as sessions from the
// built-in sign-in window do.
//
// Reads the file on every call: another process (an import from the command line) may
// have changed it. An unreadable or damaged file reads as "nothing stored".
class BrowserIdentityStore {
public:
    explicit BrowserIdentityStore(std::filesystem::path file);

    // identities.json in the folder of `cookiesFile`.
    static std::filesystem::path fileBeside(const std::filesystem::path& cookiesFile);

    std::optional<std::string> userAgent(ProviderID provider) const;
    // The stored User-Agent, else the program's constant.
    std::string userAgentOrDefault(ProviderID provider) const;

    // The browser profile the service's session is followed in; none when the session did
    // not come from a browser profile or has been replaced since.
    std::optional<FollowedBrowser> followed(ProviderID provider) const;

    // False when the text cannot be a header value (a line break or control character)
    // or the file could not be written; the old file is then unchanged.
    bool setUserAgent(ProviderID provider, const std::string& userAgent);
    // The service's whole entry: its User-Agent and the profile its session is followed
    // in (each may be none; both none clears it). The same failures as setUserAgent.
    bool setIdentity(ProviderID provider, const std::optional<std::string>& userAgent,
                     const std::optional<FollowedBrowser>& followed);
    // Forgets the service's entry; true when nothing is stored for it afterwards.
    bool clear(ProviderID provider);

private:
    std::filesystem::path file_;
};

}  // namespace tallyglass
