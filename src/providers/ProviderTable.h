#pragma once

#include "model/ProviderID.h"
#include "providers/UsageProviderBox.h"

#include <map>
#include <memory>
#include <string>

namespace tallyglass {

class CookieStore;

// Where each adapter sends its requests. The program always uses the services' own
// origins (the traits table's apiOrigin); tests point them at loopback servers.
struct ProviderOrigins {
    std::map<ProviderID, std::string> overrides;

    // Every service at one origin (a test's loopback server).
    static ProviderOrigins allAt(const std::string& origin);
    std::string of(ProviderID id) const;
};

using ProviderTable = std::map<ProviderID, std::shared_ptr<const UsageProviderBox>>;

// One adapter per service, built in the order of allProviderIDs. The adapters are
// stateless and shared by every refresh, including concurrent ones. The web-session
// adapters read their cookies from `cookies` (null: CookieStore::shared()), which must
// outlive the table.
ProviderTable makeProviderTable(const ProviderOrigins& origins = {}, CookieStore* cookies = nullptr);

}  // namespace tallyglass
