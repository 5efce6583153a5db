#pragma once

#include "auth/BrowserCookieJar.h"

#include <QNetworkCookie>
#include <QPointer>
#include <QWebEngineCookieStore>

#include <vector>

namespace tallyglass {

// A browser profile's cookies as the cookie store sees them: seeded with what the profile
// had stored on disk (the web engine restores those without reporting them), then kept
// current from the engine's change notifications. A cookie an import would refuse is left
// out, so it never reaches cookies.txt. Main thread only.
class ProfileCookieJar : public BrowserCookieJar {
public:
    // A null engine store makes a jar that only remembers (tests, shutdown).
    ProfileCookieJar(std::vector<Cookie> stored, QWebEngineCookieStore* engineStore);

    std::vector<Cookie> allCookies() override;
    void deleteCookie(const Cookie& cookie) override;

    // The engine's notifications.
    void cookieAdded(const QNetworkCookie& cookie);
    void cookieRemoved(const QNetworkCookie& cookie);

    static Cookie toCookie(const QNetworkCookie& cookie);
    static QNetworkCookie toNetworkCookie(const Cookie& cookie);

private:
    std::vector<Cookie> cookies_;
    QPointer<QWebEngineCookieStore> engineStore_;
};

}  // namespace tallyglass
