#pragma once

#include "app/base/FileWatch.h"
#include "model/ProviderID.h"

#include <QObject>

#include <functional>
#include <vector>

namespace tallyglass {

class CookieStore;

// Notices when cookies.txt changes on disk behind the running program (an import from
// the command line, the user's own edit), reloads the cookie store and says which
// services' sessions changed. Writes come as an atomic rename, which replaces the file,
// and the data folder may not exist before the first sign-in: a FileWatch follows both;
// bursts of changes are taken as one.
class CookieFileWatch : public QObject {
    Q_OBJECT

public:
    CookieFileWatch(CookieStore& store, QObject* parent = nullptr);

    // Checks at once instead of waiting for the next change (tests, and after a burst).
    void check();

signals:
    // The services whose session cookies differ from before the reload.
    void sessionsChanged(const std::vector<tallyglass::ProviderID>& providers);

private:
    CookieStore& store_;
    FileWatch watch_;
};

}  // namespace tallyglass
