#include "signin/ProfileCookieJar.h"

#include "auth/CookieIdentity.h"

#include <QDateTime>

#include <algorithm>

namespace tallyglass {
namespace {

std::string utf8(const QByteArray& bytes) { return std::string(bytes.constData(), size_t(bytes.size())); }
std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

ProfileCookieJar::ProfileCookieJar(std::vector<Cookie> stored, QWebEngineCookieStore* engineStore)
    : cookies_(std::move(stored)), engineStore_(engineStore) {}

std::vector<Cookie> ProfileCookieJar::allCookies() { return cookies_; }

void ProfileCookieJar::deleteCookie(const Cookie& cookie) {
    if (engineStore_) engineStore_->deleteCookie(toNetworkCookie(cookie));
    std::erase_if(cookies_, [&](const Cookie& stored) { return sameCookieIdentity(stored, cookie); });
}

void ProfileCookieJar::cookieAdded(const QNetworkCookie& networkCookie) {
    Cookie cookie = toCookie(networkCookie);
    const auto same = std::find_if(cookies_.begin(), cookies_.end(),
                                   [&](const Cookie& stored) { return sameCookieIdentity(stored, cookie); });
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
    if (cookie.expires) result.setExpirationDate(QDateTime::fromSecsSinceEpoch(*cookie.expires));
    return result;
}

}  // namespace tallyglass
