#include "app/signin/CookieFileWatch.h"

#include "auth/CookieStore.h"
#include "model/ProviderTraits.h"

#include <chrono>

namespace tallyglass {

CookieFileWatch::CookieFileWatch(CookieStore& store, QObject* parent)
    : QObject(parent), store_(store), watch_(store.cookiesFile(), std::chrono::milliseconds(300)) {
    connect(&watch_, &FileWatch::changed, this, &CookieFileWatch::check);
}

void CookieFileWatch::check() {
    const auto before = store_.sharedCookies();
    store_.reload();
    const auto after = store_.sharedCookies();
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
