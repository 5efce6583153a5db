#pragma once

#include "signin/CookieSyncObserver.h"
#include "signin/SignInPaths.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QNetworkCookie;
class QWebEnginePage;
class QWebEngineProfile;

namespace tallyglass {

class CookieStore;
class ProfileCookieJar;
class SignInPage;
class SignInWindow;

// One sign-in: the service's persistent browser profile, the window showing its sign-in
// page (and the popups it opens), and the mirror of the profile's cookies in cookies.txt.
// A session cookies.txt already holds is put into the profile before the page loads. The
// mirror starts from the cookies the profile had stored, follows every change (at most
// one copy per 2 seconds) and is written once more when the window closes. A copy
// replaces only this service's session in cookies.txt (the other services' profiles own
// theirs), and only once the browser holds a session: a window closed without signing in
// leaves the stored session alone, while signing out in the page still removes it.
//
// When the window closes the session tears down the page and then the profile, so the
// browser writes its own cookie database, and emits finished(). Main thread only.
class SignInSession : public QObject {
    Q_OBJECT

public:
    // `signInURL` replaces the service's sign-in page; only tests pass one (the helper
    // executable offers no way to point the browser elsewhere).
    SignInSession(ProviderID provider, SignInPaths paths, std::optional<QUrl> signInURL = std::nullopt,
                  QObject* parent = nullptr);
    ~SignInSession() override;

    SignInSession(const SignInSession&) = delete;
    SignInSession& operator=(const SignInSession&) = delete;

    // Builds the profile and the window, loads the sign-in page and shows the window.
    void start();
    void bringToFront();
    // Closes the window as the user would.
    void close();
    // Closes the window without copying anything into cookies.txt any more.
    void discard();

    QWebEngineProfile* profile() const { return profile_; }
    SignInWindow* window() const { return window_; }
    // The popup windows the pages opened that are still open, oldest first.
    std::vector<SignInWindow*> popups() const;
    // How many times the jar has been copied into cookies.txt.
    int syncCount() const { return syncCount_; }

    // Page loads give up after this long without finishing.
    static constexpr int loadTimeoutMilliseconds = 60000;

signals:
    void pageLoaded(bool ok);
    // The window has closed, the last copy is written and the profile is shut down.
    void finished();

private:
    void cookieAdded(const QNetworkCookie& cookie);
    void cookieRemoved(const QNetworkCookie& cookie);
    void cookiesChanged();
    void sync();
    bool browserHoldsSession() const;
    SignInPage* makePage();
    QWebEnginePage* openPopup();
    void windowClosing();
    void shutDown();

    const ProviderID provider_;
    const SignInPaths paths_;
    const QUrl signInURL_;
    QWebEngineProfile* profile_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    SignInWindow* window_ = nullptr;
    std::shared_ptr<ProfileCookieJar> jar_;
    std::unique_ptr<CookieStore> store_;
    CookieSyncObserver observer_;
    QTimer loadTimeout_;
    struct Popup {
        SignInWindow* window;
        SignInPage* page;
    };
    std::vector<Popup> popups_;
    int syncCount_ = 0;
    bool closing_ = false;
    bool discarded_ = false;
    // The browser has held a session in this window; from then on its jar is the truth.
    bool hadSession_ = false;
};

}  // namespace tallyglass
