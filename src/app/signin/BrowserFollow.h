#pragma once

#include "app/signin/BrowserSessions.h"
#include "auth/FollowedBrowser.h"
#include "model/ProviderID.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tallyglass {

class ChromiumKeySource;
class CookieStore;

// A refresh's look at the browser a service's stored session was imported from: when the
// profile's cookie database changed since that read, it is read again, and a session that
// differs from the stored one is handed back to be stored exactly as an import stores it.
// Nothing is written here; a read that fails leaves everything as it was.
namespace BrowserFollow {

struct Check {
    std::filesystem::path identitiesFile;
    std::filesystem::path home;
    // Made only when a database is read.
    std::function<std::unique_ptr<ChromiumKeySource>()> makeKeys;
    // The stamp this process last read without taking anything: not read again.
    std::string alreadyTried;
};

struct Look {
    // What was followed when the look began: the import is stored only if it still is.
    FollowedBrowser followed;
    // The database's stamp that was read.
    std::string stamp;
    // The browser's session, when it is there and is not the stored one.
    std::optional<BrowserSessions::Source> renewed;
};

// None when the service is not followed or its database has not changed (a few stat
// calls). Blocking otherwise: run it on a worker. `stored` is the store whose session the
// browser's is compared with (read thread-safely).
std::optional<Look> look(ProviderID provider, const Check& check, const CookieStore& stored, std::int64_t now);

}  // namespace BrowserFollow
}  // namespace tallyglass
