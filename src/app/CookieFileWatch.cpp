#include "app/CookieFileWatch.h"

#include "auth/CookieStore.h"
#include "auth/PrivateFiles.h"
#include "model/ProviderTraits.h"

#include <QFileInfo>


namespace tallyglass {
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
    // The folder may not exist before the first sign-in; create it as the store would
    // (private: it holds the sessions).
    PrivateFiles::ensureFolder(store_.cookiesFile().parent_path());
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
        if (CookieStore::sessionOf(*before, row.id) != CookieStore::sessionOf(*after, row.id)) {
            changed.push_back(row.id);
        }
    }
    if (!changed.empty()) emit sessionsChanged(changed);
}

}  // namespace tallyglass
