#include "app/CookieFileWatch.h"

#include "auth/CookieStore.h"
#include "model/ProviderTraits.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <tuple>

namespace tallyglass {
namespace {

// The provider's session cookies as comparable values, in a stable order.
std::vector<Cookie> sessionOf(const std::vector<Cookie>& all, ProviderID provider) {
    std::vector<Cookie> session;
    std::copy_if(all.begin(), all.end(), std::back_inserter(session),
                 [provider](const Cookie& cookie) { return CookieStore::belongsToSession(cookie, provider); });
    std::sort(session.begin(), session.end(), [](const Cookie& a, const Cookie& b) {
        return std::tie(a.domain, a.path, a.name, a.value) < std::tie(b.domain, b.path, b.name, b.value);
    });
    return session;
}

}  // namespace

CookieFileWatch::CookieFileWatch(CookieStore& store, QObject* parent) : QObject(parent), store_(store) {
    settle_.setSingleShot(true);
    settle_.setInterval(300);
    connect(&settle_, &QTimer::timeout, this, &CookieFileWatch::check);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
    watch();
}

void CookieFileWatch::watch() {
    const QFileInfo file(QString::fromStdString(store_.cookiesFile().string()));
    // The folder may not exist before the first sign-in; create it as the store would.
    QDir().mkpath(file.absolutePath());
    if (!watcher_.directories().contains(file.absolutePath())) watcher_.addPath(file.absolutePath());
    // A replaced file drops out of the watch list; watch the new one.
    if (file.exists() && !watcher_.files().contains(file.absoluteFilePath())) watcher_.addPath(file.absoluteFilePath());
}

void CookieFileWatch::check() {
    const auto before = store_.sharedCookies();
    store_.reload();
    const auto after = store_.sharedCookies();
    watch();
    std::vector<ProviderID> changed;
    for (const ProviderTraits& row : allProviderTraits()) {
        if (row.signIn != SignInKind::webSession) continue;
        if (sessionOf(*before, row.id) != sessionOf(*after, row.id)) changed.push_back(row.id);
    }
    if (!changed.empty()) emit sessionsChanged(changed);
}

}  // namespace tallyglass
