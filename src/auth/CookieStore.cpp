#include "auth/CookieStore.h"

#include "auth/BrowserIdentityStore.h"
#include "auth/CookieIdentity.h"
#include "auth/CookiesFile.h"
#include "auth/LocalFile.h"
#include "auth/PrivateFileLock.h"
#include "auth/PrivateFiles.h"
#include "model/ProviderTraits.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <tuple>

#include <pwd.h>
#include <unistd.h>

namespace tallyglass {
namespace {

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return out;
}

// True when `domain` is `base` or one of its subdomains; a leading dot in `domain` is kept,
// so ".claude.ai" counts as a subdomain form of claude.ai and "xclaude.ai" does not.
bool isDomainOrSubdomain(std::string_view domain, std::string_view base) {
    return domain == base ||
           (domain.size() > base.size() && domain.ends_with(base) && domain[domain.size() - base.size() - 1] == '.');
}

bool belongsToAny(const Cookie& cookie, std::span<const std::string_view> domains) {
    const std::string domain = lowered(cookie.domain);
    return std::any_of(domains.begin(), domains.end(),
                       [&](std::string_view base) { return isDomainOrSubdomain(domain, base); });
}

}  // namespace

CookieStore::CookieStore(std::filesystem::path cookiesFile, std::shared_ptr<BrowserCookieJar> jar)
    : cookiesFile_(std::move(cookiesFile)), jar_(std::move(jar)) {
    // What writers killed mid-write left beside the file; one store per process looks.
    PrivateFiles::removeStaleTemporaries(cookiesFile_, std::time(nullptr));
    reload();
}

std::filesystem::path CookieStore::defaultCookiesFile() {
    return PrivateFiles::dataHome() / "tallyglass" / "cookies.txt";
}

void CookieStore::setBrowserJar(std::shared_ptr<BrowserCookieJar> jar) { jar_ = std::move(jar); }

std::span<const std::string_view> CookieStore::sessionDomains(ProviderID provider) {
    return traits(provider).sessionDomains;
}

std::span<const std::string_view> CookieStore::knownServiceDomains() {
    static const std::vector<std::string_view> domains = [] {
        std::vector<std::string_view> all;
        for (const ProviderTraits& row : allProviderTraits()) {
            all.insert(all.end(), row.sessionDomains.begin(), row.sessionDomains.end());
        }
        return all;
    }();
    return domains;
}

bool CookieStore::belongsToURL(const Cookie& cookie, std::string_view url) {
    const auto parsed = URL::parse(url);
    return parsed && belongsToURL(cookie, *parsed);
}

bool CookieStore::belongsToURL(const Cookie& cookie, const URL& url) {
    if (url.host.empty()) return false;
    std::string_view domain = cookie.domain;
    if (domain.starts_with('.')) domain.remove_prefix(1);
    const std::string d = lowered(domain);
    // A cookie without a domain belongs to no host (otherwise every host ending in "."
    // would match it).
    if (d.empty()) return false;
    const bool domainMatches = url.host == d || (url.host.size() > d.size() && url.host.ends_with(d) &&
                                                 url.host[url.host.size() - d.size() - 1] == '.');
    // Plain-text prefix: a cookie for /api also goes to /apiary, as the jar has always done.
    const std::string_view path = url.path.empty() ? std::string_view("/") : url.path;
    return domainMatches && path.starts_with(cookie.path);
}

bool CookieStore::belongsToSession(const Cookie& cookie, ProviderID provider) {
    return belongsToAny(cookie, sessionDomains(provider));
}

std::vector<Cookie> CookieStore::cookies(std::string_view url) const {
    const auto parsed = URL::parse(url);
    if (!parsed || !jar_) return {};
    std::vector<Cookie> matching;
    for (Cookie& cookie : jar_->allCookies()) {
        if (belongsToURL(cookie, *parsed)) matching.push_back(std::move(cookie));
    }
    return matching;
}

std::optional<std::string> CookieStore::value(std::string_view name, std::string_view url) const {
    // Read from the shared storage, the jar's mirror: adapters ask from worker threads, and
    // in the tray program the jar itself lives in the sign-in helper's browser profile.
    const auto parsed = URL::parse(url);
    if (!parsed) return std::nullopt;
    const auto snapshot = sharedCookies();
    for (const Cookie& cookie : *snapshot) {
        if (cookie.name == name && belongsToURL(cookie, *parsed)) return cookie.value;
    }
    return std::nullopt;
}

void CookieStore::clearSession(ProviderID provider) {
    if (sessionDomains(provider).empty()) return;

    // One at a time, each deletion finished before the next: the jar is the browser's and
    // answers in its own time.
    if (jar_) {
        for (const Cookie& cookie : jar_->allCookies()) {
            if (belongsToSession(cookie, provider)) jar_->deleteCookie(cookie);
        }
    }

    updateSharedStorage([provider](std::vector<Cookie>& cookies) {
        std::erase_if(cookies, [&](const Cookie& cookie) { return belongsToSession(cookie, provider); });
    });
    // A later session from the built-in window must not present the browser of an
    // earlier imported one.
    BrowserIdentityStore(BrowserIdentityStore::fileBeside(cookiesFile_)).clear(provider);

    notifySessionCleared(provider);
}

std::vector<Cookie> CookieStore::sessionOf(const std::vector<Cookie>& cookies, ProviderID provider) {
    std::vector<Cookie> session;
    std::copy_if(cookies.begin(), cookies.end(), std::back_inserter(session),
                 [provider](const Cookie& cookie) { return belongsToSession(cookie, provider); });
    std::sort(session.begin(), session.end(), [](const Cookie& a, const Cookie& b) {
        return std::tie(a.domain, a.path, a.name, a.value) < std::tie(b.domain, b.path, b.name, b.value);
    });
    return session;
}

std::filesystem::path CookieStore::identitiesFile() const { return BrowserIdentityStore::fileBeside(cookiesFile_); }

std::string CookieStore::userAgent(ProviderID provider) const {
    // Read afresh each time: an import from the command line may have changed it.
    return BrowserIdentityStore(identitiesFile()).userAgentOrDefault(provider);
}

bool CookieStore::replaceSession(ProviderID provider, std::vector<Cookie> cookies) {
    if (sessionDomains(provider).empty()) return false;
    std::erase_if(cookies, [&](const Cookie& cookie) { return !belongsToSession(cookie, provider); });
    // An import that cannot be written changes nothing, here either: the caller reports it
    // as not stored, so requests must go on with the session that is still on disk.
    const bool written = updateSharedStorage(/*onlyIfWritten=*/true, [&](std::vector<Cookie>& next) {
        std::erase_if(next, [&](const Cookie& cookie) { return belongsToSession(cookie, provider); });
        for (const Cookie& cookie : cookies) {
            // A source may list one cookie twice; the later one wins, as a browser's would.
            const auto same = std::find_if(next.begin(), next.end(),
                                           [&](const Cookie& stored) { return sameCookieIdentity(stored, cookie); });
            if (same != next.end()) {
                *same = cookie;
            } else {
                next.push_back(cookie);
            }
        }
    });
    if (!written) return false;
    notifySessionCleared(provider);
    return true;
}

void CookieStore::syncToSharedStorage() {
    // Cookies of the known services come only from the jar, so one the browser dropped
    // (a sign-out, an expiry) leaves the shared storage too. Others stay until replaced.
    syncJar([](const Cookie& cookie) { return belongsToAny(cookie, knownServiceDomains()); });
}

void CookieStore::syncToSharedStorage(ProviderID only) {
    syncJar([only](const Cookie& cookie) { return belongsToSession(cookie, only); });
}

void CookieStore::syncToSharedStorageKeepingSession(ProviderID provider) {
    syncJar([](const Cookie&) { return false; },
            [provider](const Cookie& cookie) { return !belongsToSession(cookie, provider); });
}

void CookieStore::syncJar(const std::function<bool(const Cookie&)>& replaced,
                          const std::function<bool(const Cookie&)>& taken) {
    if (!jar_) return;
    std::vector<Cookie> jarCookies = jar_->allCookies();
    if (taken) std::erase_if(jarCookies, [&](const Cookie& cookie) { return !taken(cookie); });
    updateSharedStorage([&](std::vector<Cookie>& next) {
        std::erase_if(next, replaced);
        for (const Cookie& cookie : jarCookies) {
            const auto same = std::find_if(next.begin(), next.end(),
                                           [&](const Cookie& stored) { return sameCookieIdentity(stored, cookie); });
            if (same != next.end()) {
                *same = cookie;
            } else {
                next.push_back(cookie);
            }
        }
    });
}

void CookieStore::reload() {
    // Ours, and private: a copy someone made readable to others is tightened, once, here.
    LocalFile::makePrivate(cookiesFile_);
    LocalFile::makePrivate(identitiesFile());
    CookiesFile::Loaded read = CookiesFile::load(cookiesFile_);
    if (read.problem && read.problem != LocalFile::Problem::missing) {
        // A file that cannot be read now (a folder or a FIFO in its place, a huge file) is
        // not an empty storage: requests keep the sessions this process last saw, rather
        // than going out signed out and losing the cached figures.
        unreadable_ = *read.problem;
        fileMatchesSnapshot_ = true;
        std::lock_guard lock(sharedMutex_);
        if (!shared_) shared_ = std::make_shared<const std::vector<Cookie>>();
        return;
    }
    unreadable_.reset();
    auto loaded = std::make_shared<const std::vector<Cookie>>(std::move(read.cookies));
    std::lock_guard lock(sharedMutex_);
    shared_ = std::move(loaded);
    fileMatchesSnapshot_ = true;
}

std::optional<std::string> CookieStore::problem() const {
    const std::string name = "The cookie file " + cookiesFile_.string();
    if (unreadable_) {
        const std::string why = *unreadable_ == LocalFile::Problem::notAFile ? " is not a regular file"
                                : *unreadable_ == LocalFile::Problem::tooLarge
                                    ? " is larger than " + std::to_string(LocalFile::cookiesFileCap >> 20) + " MB"
                                    : " cannot be read";
        return name + why + "; requests go out without its sign-ins.";
    }
    if (lockTimedOut_) return name + " is held by another tallyglass; the change was not saved.";
    if (!fileMatchesSnapshot_) return name + " could not be saved.";
    return std::nullopt;
}

bool CookieStore::isUnreadable() const { return unreadable_.has_value(); }

std::string CookieStore::cookieHeader(std::string_view url) const {
    const auto parsed = URL::parse(url);
    if (!parsed) return {};
    // Hold the snapshot for the whole loop: the main thread may swap in a new one meanwhile.
    const auto snapshot = sharedCookies();
    return cookieHeader(*snapshot, *parsed);
}

std::string CookieStore::cookieHeader(const std::vector<Cookie>& cookies, const URL& url) {
    std::string header;
    for (const Cookie& cookie : cookies) {
        if (!belongsToURL(cookie, url)) continue;
        if (!header.empty()) header += "; ";
        header += cookie.name;
        header += '=';
        header += cookie.value;
    }
    return header;
}

std::shared_ptr<const std::vector<Cookie>> CookieStore::sharedCookies() const {
    std::lock_guard lock(sharedMutex_);
    return shared_;
}

void CookieStore::addSessionClearedObserver(SessionClearedObserver observer) {
    sessionClearedObservers_.push_back(std::move(observer));
}

void CookieStore::notifySessionCleared(ProviderID provider) const {
    for (const SessionClearedObserver& observer : sessionClearedObservers_) observer(provider);
}

bool CookieStore::updateSharedStorage(const std::function<void(std::vector<Cookie>&)>& change) {
    return updateSharedStorage(false, change);
}

bool CookieStore::updateSharedStorage(bool onlyIfWritten, const std::function<void(std::vector<Cookie>&)>& change) {
    const PrivateFileLock lock(cookiesFile_);
    lockTimedOut_ = lock.timedOut();

    // Start from the file, which the sign-in helper (or the tray program) may have changed
    // since this process last read it. After a failed write this process's own storage is
    // newer than the file; a file that exists but cannot be read is never taken for an
    // empty one (that would wipe every session on the next write).
    std::optional<std::vector<Cookie>> onDisk;
    if (fileMatchesSnapshot_) onDisk = CookiesFile::readExisting(cookiesFile_);
    std::vector<Cookie> cookies = onDisk ? *onDisk : *sharedCookies();

    change(cookies);
    // Only what cookies.txt can hold is kept, so this process and the next one (or the
    // sign-in helper) see the same storage, and no cookie can put a line break into a
    // request header.
    std::erase_if(cookies, [](const Cookie& cookie) { return !CookiesFile::isRepresentable(cookie); });

    // Syncs run before every request; most change nothing and need no write.
    if (!onDisk || cookies != *onDisk) {
        // A failed write still changes the storage of this process (a disconnect must take
        // effect now); the next change tries the file again. Past the lock's deadline the
        // file belongs to its holder: writing now would lose that process's change.
        const bool written = !lockTimedOut_ && CookiesFile::write(cookiesFile_, cookies);
        if (!written && onlyIfWritten) return false;
        fileMatchesSnapshot_ = written;
    }
    auto next = std::make_shared<const std::vector<Cookie>>(std::move(cookies));
    std::lock_guard guard(sharedMutex_);
    shared_ = std::move(next);
    return fileMatchesSnapshot_;
}

}  // namespace tallyglass
