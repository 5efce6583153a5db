#pragma once

#include "auth/BrowserCookieJar.h"
#include "auth/Cookie.h"
#include "auth/LocalFile.h"
#include "model/ProviderID.h"
#include "model/URL.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// Reads and edits the sign-in browser's cookie jar, and keeps the shared cookie storage
// (cookies.txt, Netscape format) that every cookie-authenticated request reads.
//
// Jar operations and every change run on the main thread. Requests on worker threads
// only call cookieHeader(), which reads an immutable snapshot of the shared storage that
// the main thread swaps after each change.
class CookieStore {
public:
    // Loads cookiesFile at once. A null jar means no browser jar is attached yet (see
    // setBrowserJar).
    CookieStore(std::filesystem::path cookiesFile, std::shared_ptr<BrowserCookieJar> jar);

    // $XDG_DATA_HOME/tallyglass/cookies.txt ($XDG_DATA_HOME defaults to ~/.local/share).
    static std::filesystem::path defaultCookiesFile();

    // Until a jar is attached, the jar reads as empty, clearSession() edits only the
    // shared storage and syncToSharedStorage() does nothing: copying "no jar" would wipe
    // the sessions that the sign-in helper wrote to cookies.txt.
    void setBrowserJar(std::shared_ptr<BrowserCookieJar> jar);

    // The jar's cookies that belong to the URL, in the jar's order.
    std::vector<Cookie> cookies(std::string_view url) const;
    // Thread-safe: the value of the first cookie of the shared storage (the jar's mirror)
    // that belongs to url and is named exactly `name`.
    std::optional<std::string> value(std::string_view name, std::string_view url) const;
    // Deletes the provider's cookies from the jar and from the shared storage, and the
    // browser identity stored for its session (identities.json beside cookies.txt).
    void clearSession(ProviderID provider);
    // Replaces the provider's session in the shared storage with `cookies` (a session
    // imported from the user's own browser): the provider's stored cookies go, these
    // come in, every other service's cookies stay. Cookies outside the provider's session
    // domains are ignored. The jar is not touched. True when cookies.txt was written.
    bool replaceSession(ProviderID provider, std::vector<Cookie> cookies);
    // Refreshes the shared storage from the jar: the known services' cookies are replaced
    // by the jar's, other cookies are added or updated.
    void syncToSharedStorage();
    // The same for a jar that holds one service's web session only (the sign-in helper's
    // per-service browser profile): only that service's session cookies are replaced, so
    // the sessions that the other services' profiles wrote stay. The jar's cookies of any
    // other domain are added or updated.
    void syncToSharedStorage(ProviderID only);
    // The same for a profile that holds no session of the provider: the jar's other
    // cookies are added or updated, and the provider's stored session stays as it is (it
    // may have come from elsewhere, such as an import).
    void syncToSharedStorageKeepingSession(ProviderID provider);
    const std::filesystem::path& cookiesFile() const { return cookiesFile_; }
    // identities.json beside cookies.txt: the browser each service's session came from.
    std::filesystem::path identitiesFile() const;
    // Thread-safe: the User-Agent requests with the provider's session present — that of
    // the browser it was imported from, else the program's own.
    std::string userAgent(ProviderID provider) const;

    // Re-reads cookies.txt (after another process, such as the sign-in helper, wrote it).
    void reload();
    // Why requests go out without the stored sessions (cookies.txt exists but cannot be
    // read, or the last change could not be written), for the user; none when all is well.
    // Main thread only, like every change.
    std::optional<std::string> problem() const;
    // cookies.txt is there but could not be read at the last reload (the sessions seen
    // before stay in use): an authentication failure now says nothing about the session.
    bool isUnreadable() const;

    // Thread-safe: the Cookie header value for a request to url ("a=1; b=2") built from
    // the shared storage; empty when no cookie belongs to the URL.
    std::string cookieHeader(std::string_view url) const;
    // The Cookie header value for a request to url built from `cookies`.
    static std::string cookieHeader(const std::vector<Cookie>& cookies, const URL& url);
    // Thread-safe: the current shared storage.
    std::shared_ptr<const std::vector<Cookie>> sharedCookies() const;

    // Told, on the thread that made the change, whenever a service's session is cleared
    // or replaced: what was derived from the old session (a cached access token) belongs
    // to a login that is gone.
    using SessionClearedObserver = std::function<void(ProviderID provider)>;
    void addSessionClearedObserver(SessionClearedObserver observer);

    // The matching rules.
    static bool belongsToURL(const Cookie& cookie, std::string_view url);
    static bool belongsToURL(const Cookie& cookie, const URL& url);
    static bool belongsToSession(const Cookie& cookie, ProviderID provider);
    // The provider's session cookies among `cookies`, in a stable order, so two sets can be
    // compared to tell whether the session changed.
    static std::vector<Cookie> sessionOf(const std::vector<Cookie>& cookies, ProviderID provider);

    // The domains whose cookies make up a provider's web session (none for a token
    // service), and the service domains whose shared cookies a sync replaces (every
    // service's session domains), as bare host names.
    static std::span<const std::string_view> sessionDomains(ProviderID provider);
    static std::span<const std::string_view> knownServiceDomains();

private:
    // Applies `change` to the shared storage as it is in cookies.txt right now (read under
    // the file's lock, since another process may have written it since we last looked),
    // then writes the result and publishes it to this process.
    // True when the file holds the result. With onlyIfWritten a result that could not be
    // written is dropped, and neither this process nor the file changes.
    bool updateSharedStorage(const std::function<void(std::vector<Cookie>&)>& change);
    bool updateSharedStorage(bool onlyIfWritten, const std::function<void(std::vector<Cookie>&)>& change);
    // The sync rule: drop the stored cookies that `replaced` selects, then store the jar's
    // (those `taken` selects, when given).
    void syncJar(const std::function<bool(const Cookie&)>& replaced,
                 const std::function<bool(const Cookie&)>& taken = {});
    void notifySessionCleared(ProviderID provider) const;

    std::filesystem::path cookiesFile_;
    std::shared_ptr<BrowserCookieJar> jar_;
    std::vector<SessionClearedObserver> sessionClearedObservers_;
    // False after a failed write, so the next change writes the file even if the cookies
    // themselves did not change.
    bool fileMatchesSnapshot_ = true;
    // cookies.txt was there at the last load but could not be read, and why.
    std::optional<LocalFile::Problem> unreadable_;
    // The last change found cookies.txt's lock held by another process past its deadline.
    bool lockTimedOut_ = false;
    mutable std::mutex sharedMutex_;
    std::shared_ptr<const std::vector<Cookie>> shared_;
};

}  // namespace tallyglass
