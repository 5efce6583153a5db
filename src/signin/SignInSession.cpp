#include "signin/SignInSession.h"

#include "model/SessionAuthSite.h"
#include "auth/BrowserIdentity.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "auth/ProfileCookieDatabase.h"
#include "signin/ProfileCookieJar.h"
#include "signin/SignInLog.h"
#include "signin/SignInWindow.h"

#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>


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
    jar_ = std::make_shared<ProfileCookieJar>(storedCookies(provider_, paths_), engineStore);
    store_ = std::make_unique<CookieStore>(paths_.cookiesFile, jar_);
    connect(engineStore, &QWebEngineCookieStore::cookieAdded, this, &SignInSession::cookieAdded);
    connect(engineStore, &QWebEngineCookieStore::cookieRemoved, this, &SignInSession::cookieRemoved);

    window_ = new SignInWindow(provider_);
    page_ = new QWebEnginePage(profile_);
    window_->browser()->setPage(page_);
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
    if (!store_) return;
    store_->syncToSharedStorage(provider_);
    ++syncCount_;
}

void SignInSession::windowClosing() {
    if (closing_) return;
    closing_ = true;
    loadTimeout_.stop();
    // The last copy, whatever the 2-second rule held back.
    sync();
    // Not from inside the window's close event: the window is deleted here.
    QTimer::singleShot(0, this, &SignInSession::shutDown);
}

void SignInSession::shutDown() {
    if (profile_) disconnect(profile_->cookieStore(), nullptr, this, nullptr);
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
