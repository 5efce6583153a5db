#pragma once

#include "model/ProviderID.h"
#include "providers/UsageProviderBox.h"

#include <map>
#include <memory>
#include <string>

namespace tallyglass {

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

// One adapter per service, built in the order of allProviderIDs. The adapters are
// stateless and shared by every refresh, including concurrent ones; each refresh hands
// its adapter the credential to use.
ProviderTable makeProviderTable(const ProviderOrigins& origins = {});

}  // namespace tallyglass
