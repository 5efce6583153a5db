/*
 * Mirrors a browser profile's cookies in memory. The constructor takes the cookies stored on disk
 * and drops those taken() refuses; cookieAdded and cookieRemoved then replace, add or drop entries
 * matched by sameCookieIdentity. deleteCookie removes a cookie from the mirror and, while the
 * engine store still exists, from the engine as well.
 */
#include "signin/ProfileCookieJar.h"

#include "auth/CookieIdentity.h"
#include "auth/SessionImport.h"
#include "signin/SignInLog.h"

#include <QDateTime>

#include <algorithm>

namespace tallyglass {
namespace {

// Copies the bytes with their length, so an embedded NUL does not cut the value short.
std::string utf8(const QByteArray& bytes) { return std::string(bytes.constData(), size_t(bytes.size())); }
std::string utf8(const QString& text) { return text.toStdString(); }

// The check an import makes: a cookie that cookies.txt could not keep, or a request could
// not carry, unchanged (a control character, ';' or ',' in its value, a value over 4 KB)
// is not mirrored. Said once, by name: never a value.
bool taken(const Cookie& cookie) {
    const std::optional<std::string> why = SessionImport::refusal(cookie);
    if (!why) return true;
    std::string name = cookie.name;
    // Control bytes in the name become '?' before logging, so a name cannot break or forge a log
    // line.
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }, '?');
    qCInfo(signInLog, "cookie %s not taken: %s", name.c_str(), why->c_str());
    return false;
}

}  // namespace

ProfileCookieJar::ProfileCookieJar(std::vector<Cookie> stored, QWebEngineCookieStore* engineStore)
    : cookies_(std::move(stored)), engineStore_(engineStore) {
    std::erase_if(cookies_, [](const Cookie& cookie) { return !taken(cookie); });
}

std::vector<Cookie> ProfileCookieJar::allCookies() { return cookies_; }

void ProfileCookieJar::deleteCookie(const Cookie& cookie) {
    // QPointer turns null once the engine store is destroyed, so the call is then skipped and only
    // the mirror changes.
    if (engineStore_) engineStore_->deleteCookie(toNetworkCookie(cookie));
    std::erase_if(cookies_, [&](const Cookie& stored) { return sameCookieIdentity(stored, cookie); });
}

void ProfileCookieJar::cookieAdded(const QNetworkCookie& networkCookie) {
    Cookie cookie = toCookie(networkCookie);
    if (!taken(cookie)) {
        // The browser no longer holds the value mirrored before: that goes as well.
        std::erase_if(cookies_, [&](const Cookie& stored) { return sameCookieIdentity(stored, cookie); });
        return;
    }
    const auto same = std::find_if(cookies_.begin(), cookies_.end(),
                                   [&](const Cookie& stored) { return sameCookieIdentity(stored, cookie); });
    // Replacing in place keeps one entry per identity and its position in the list.
    if (same != cookies_.end()) {
        *same = std::move(cookie);
    } else {
        cookies_.push_back(std::move(cookie));
    }
}

void ProfileCookieJar::cookieRemoved(const QNetworkCookie& networkCookie) {
    const Cookie cookie = toCookie(networkCookie);
    std::erase_if(cookies_, [&](const Cookie& stored) { return sameCookieIdentity(stored, cookie); });
}

Cookie ProfileCookieJar::toCookie(const QNetworkCookie& cookie) {
    Cookie result;
    result.name = utf8(cookie.name());
    result.value = utf8(cookie.value());
    result.domain = utf8(cookie.domain());
    // An empty path becomes "/"; a session cookie or one with an invalid expiration date gets no
    // expires.
    result.path = cookie.path().isEmpty() ? std::string("/") : utf8(cookie.path());
    result.secure = cookie.isSecure();
    result.httpOnly = cookie.isHttpOnly();
    if (!cookie.isSessionCookie() && cookie.expirationDate().isValid()) {
        result.expires = cookie.expirationDate().toSecsSinceEpoch();
    }
    return result;
}

QNetworkCookie ProfileCookieJar::toNetworkCookie(const Cookie& cookie) {
    QNetworkCookie result(QByteArray::fromStdString(cookie.name), QByteArray::fromStdString(cookie.value));
    result.setDomain(QString::fromStdString(cookie.domain));
    result.setPath(QString::fromStdString(cookie.path));
    result.setSecure(cookie.secure);
    result.setHttpOnly(cookie.httpOnly);
    // Without expires no expiration date is set, so the engine sees a session cookie.
    if (cookie.expires) result.setExpirationDate(QDateTime::fromSecsSinceEpoch(*cookie.expires));
    return result;
}

}  // namespace tallyglass
