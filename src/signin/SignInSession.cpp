#include "signin/SignInSession.h"

#include "auth/BrowserIdentity.h"
#include "auth/CookieIdentity.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "auth/ProfileCookieDatabase.h"
#include "auth/SessionImport.h"
#include "model/SessionAuthSite.h"
#include "signin/ProfileCookieJar.h"
#include "signin/SignInLog.h"
#include "signin/SignInPage.h"
#include "signin/SignInWindow.h"

#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <QDateTime>

#include <algorithm>

namespace tallyglass {
namespace {

QUrl defaultSignInURL(ProviderID provider) {
    const auto site = SessionAuthSite::forProvider(provider);
    return site ? QUrl(QString::fromStdString(site->signInURL)) : QUrl();
}

// What the profile already holds. An unreadable database must not read as "signed out":
// the first copy would then delete the session from cookies.txt although the browser
// still has it. In that case the mirror starts from the session cookies.txt already
// holds, so only changes the browser reports can remove them.
std::vector<Cookie> storedCookies(ProviderID provider, const SignInPaths& paths) {
    if (auto stored = ProfileCookieDatabase::read(paths.cookieDatabase())) return std::move(*stored);
    qCWarning(signInLog, "cannot read the browser's cookie database %s; keeping the saved session",
              paths.cookieDatabase().c_str());
    std::vector<Cookie> saved = CookiesFile::read(paths.cookiesFile);
    std::erase_if(saved, [provider](const Cookie& cookie) { return !CookieStore::belongsToSession(cookie, provider); });
    return saved;
}

std::int64_t secondsNow() { return QDateTime::currentSecsSinceEpoch(); }

// The session cookies.txt holds for the service, when it holds one: the tray program
// reads with these, so the window must show the same account.
std::vector<Cookie> savedSession(ProviderID provider, const SignInPaths& paths) {
    auto selection = SessionImport::select(provider, CookiesFile::read(paths.cookiesFile), secondsNow());
    return selection.hasSession ? std::move(selection.cookies) : std::vector<Cookie>{};
}

QUrl originOf(const Cookie& cookie) {
    std::string host = cookie.domain;
    if (host.starts_with('.')) host.erase(0, 1);
    return QUrl(QString::fromStdString("https://" + host + "/"));
}

}  // namespace

SignInSession::SignInSession(ProviderID provider, SignInPaths paths, std::optional<QUrl> signInURL, QObject* parent)
    : QObject(parent),
      provider_(provider),
      paths_(std::move(paths)),
      signInURL_(signInURL.value_or(defaultSignInURL(provider))) {
    loadTimeout_.setSingleShot(true);
    loadTimeout_.setInterval(loadTimeoutMilliseconds);
    connect(&loadTimeout_, &QTimer::timeout, this, [this] {
        if (page_) page_->triggerAction(QWebEnginePage::Stop);
    });
}

SignInSession::~SignInSession() {
    // Normally shutDown() has run; otherwise tear down in the same order.
    for (const Popup& popup : popups_) {
        delete popup.page;
        delete popup.window;
    }
    delete page_;
    delete window_;
    delete profile_;
}

void SignInSession::start() {
    if (profile_) return;
    const std::string storageName = "tallyglass-" + std::string(rawValue(provider_));
    profile_ = new QWebEngineProfile(QString::fromStdString(storageName));
    profile_->setPersistentStoragePath(QString::fromStdString(paths_.profileFolder.string()));
    profile_->setCachePath(QString::fromStdString((paths_.profileFolder / "cache").string()));
    // Session cookies too: a service that signs in with a session cookie must still be
    // signed in for the tray's next refresh and the next sign-in window.
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    profile_->setHttpUserAgent(QString::fromUtf8(userAgent.data(), qsizetype(userAgent.size())));

    QWebEngineCookieStore* engineStore = profile_->cookieStore();
    std::vector<Cookie> cookies = storedCookies(provider_, paths_);
    // A session that reached cookies.txt from elsewhere (an import from the user's browser,
    // an edited file) goes into the profile before the first page asks for it, so the
    // window opens signed in to the account the tray shows.
    for (const Cookie& cookie : savedSession(provider_, paths_)) {
        engineStore->setCookie(ProfileCookieJar::toNetworkCookie(cookie), originOf(cookie));
        std::erase_if(cookies, [&](const Cookie& stored) { return sameCookieIdentity(stored, cookie); });
        cookies.push_back(cookie);
    }
    jar_ = std::make_shared<ProfileCookieJar>(std::move(cookies), engineStore);
    store_ = std::make_unique<CookieStore>(paths_.cookiesFile, jar_);
    hadSession_ = browserHoldsSession();
    connect(engineStore, &QWebEngineCookieStore::cookieAdded, this, &SignInSession::cookieAdded);
    connect(engineStore, &QWebEngineCookieStore::cookieRemoved, this, &SignInSession::cookieRemoved);

    window_ = new SignInWindow(provider_);
    page_ = makePage();
    window_->setPage(page_);
    connect(window_, &SignInWindow::closing, this, &SignInSession::windowClosing);
    connect(page_, &QWebEnginePage::loadStarted, &loadTimeout_, qOverload<>(&QTimer::start));
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        loadTimeout_.stop();
        emit pageLoaded(ok);
    });

    page_->load(signInURL_);
    window_->bringToFront();
}

void SignInSession::bringToFront() {
    if (window_ && !closing_) window_->bringToFront();
}

void SignInSession::close() {
    if (window_) window_->close();
}

void SignInSession::discard() {
    // Whatever the browser holds from now on stays in its profile: the tray program is
    // forgetting this session and must not find it written back.
    discarded_ = true;
    close();
}

bool SignInSession::browserHoldsSession() const {
    return jar_ && SessionImport::select(provider_, jar_->allCookies(), secondsNow()).hasSession;
}

SignInPage* SignInSession::makePage() {
    auto* page = new SignInPage(profile_);
    page->setPopupFactory([this] { return openPopup(); });
    return page;
}

QWebEnginePage* SignInSession::openPopup() {
    if (closing_ || !profile_) return nullptr;
    // A popup is part of the same sign-in: the same profile, so the cookies it sets are
    // the service's session like any other.
    auto* window = new SignInWindow(provider_);
    SignInPage* page = makePage();
    window->setPage(page);
    if (window_) window->becomePopupOf(*window_);
    connect(page, &QWebEnginePage::geometryChangeRequested, window,
            [window](const QRect& geometry) { window->requestPageSize(geometry.size()); });
    popups_.push_back(Popup{window, page});
    connect(page, &QWebEnginePage::windowCloseRequested, window, &QWidget::close);
    connect(window, &SignInWindow::closing, this, [this, window] {
        const auto found = std::find_if(popups_.begin(), popups_.end(),
                                        [window](const Popup& popup) { return popup.window == window; });
        if (found == popups_.end()) return;
        const Popup popup = *found;
        popups_.erase(found);
        // Not from inside the close event that got us here.
        popup.page->deleteLater();
        popup.window->deleteLater();
    });
    window->bringToFront();
    return page;
}

std::vector<SignInWindow*> SignInSession::popups() const {
    std::vector<SignInWindow*> windows;
    for (const Popup& popup : popups_) windows.push_back(popup.window);
    return windows;
}

void SignInSession::cookieAdded(const QNetworkCookie& cookie) {
    if (!jar_) return;
    jar_->cookieAdded(cookie);
    cookiesChanged();
}

void SignInSession::cookieRemoved(const QNetworkCookie& cookie) {
    if (!jar_) return;
    jar_->cookieRemoved(cookie);
    cookiesChanged();
}

void SignInSession::cookiesChanged() {
    if (observer_.shouldSync(CookieSyncObserver::Clock::now())) sync();
}

void SignInSession::sync() {
    if (!store_ || discarded_) return;
    // Only a browser that holds (or has held, and so has signed out of) a session speaks
    // for it: an empty profile must not wipe a session cookies.txt got from elsewhere.
    if (browserHoldsSession()) hadSession_ = true;
    if (hadSession_) {
        store_->syncToSharedStorage(provider_);
    } else {
        store_->syncToSharedStorageKeepingSession(provider_);
    }
    ++syncCount_;
}

void SignInSession::windowClosing() {
    if (closing_) return;
    closing_ = true;
    loadTimeout_.stop();
    // Popups close with the window that opened them.
    for (const Popup& popup : std::vector<Popup>(popups_)) popup.window->close();
    // The last copy, whatever the 2-second rule held back.
    sync();
    // Not from inside the window's close event: the window is deleted here.
    QTimer::singleShot(0, this, &SignInSession::shutDown);
}

void SignInSession::shutDown() {
    if (profile_) disconnect(profile_->cookieStore(), nullptr, this, nullptr);
    for (const Popup& popup : std::exchange(popups_, {})) {
        delete popup.page;
        delete popup.window;
    }
    // The page before the profile, the profile before the application ends: only a
    // profile shut down this way writes its cookie database completely.
    delete page_;
    page_ = nullptr;
    delete window_;
    window_ = nullptr;
    delete profile_;
    profile_ = nullptr;
    emit finished();
}

}  // namespace tallyglass
