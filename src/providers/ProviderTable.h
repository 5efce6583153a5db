#pragma once

#include "model/ProviderID.h"
#include "providers/UsageProviderBox.h"

#include <map>
#include <memory>
#include <string>

namespace tallyglass {

class CookieStore;
class HTTPSession;

// Where each adapter sends its requests. The program always uses the services' own
// origins (the traits table's apiOrigin); tests point them at loopback servers.
struct ProviderOrigins {
    std::map<ProviderID, std::string> overrides;
    // The same for the origins the tools' sign-ins are read at (traits' toolAPIOrigin).
    std::map<ProviderID, std::string> toolOverrides;

    // Every service at one origin (a test's loopback server), its tools' origin included.
    static ProviderOrigins allAt(const std::string& origin);
    std::string of(ProviderID id) const;
    std::string toolOf(ProviderID id) const;
};

using ProviderTable = std::map<ProviderID, std::shared_ptr<const UsageProviderBox>>;

// One adapter per service, built in the order of allProviderIDs, every one sending through
// `session`. The adapters are shared by every refresh, including concurrent ones; each
// refresh hands its adapter the credential to use.
ProviderTable makeProviderTable(std::shared_ptr<HTTPSession> session, const ProviderOrigins& origins = {});

// Tells each adapter of `providers` when `cookies` clears or replaces its service's
// session (UsageProviderBox::sessionCleared), from then on. A composition root connects
// the store its sign-ins come from to the adapters it built.
void connectSessionClearing(CookieStore& cookies, const ProviderTable& providers);

}  // namespace tallyglass
