#pragma once

#include "auth/SignInCredential.h"
#include "model/ProviderID.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tallyglass {

class CookieStore;
class ToolSignIns;

// Every sign-in of a service found on this computer, with what its requests carry, in the
// automatic order: what the user set up in tallyglass (the stored web session, or the
// GitHub token in the keyring), then the service's tools, then (ChatGPT) the Codex CLI's
// log. A stored sign-in that is not there is left out; a tool's that cannot be used is
// listed with its reason. A keyring that no one answers (no Secret Service) comes after
// the tools: the first reason a card tells is then a tool's own (its broken file). Blocking (files, the keyring): only
// ever called on workers.
using SignInFinder = std::function<std::vector<SignInCredential>(ProviderID provider)>;

namespace SignInDiscovery {

// The finder over the given stores. `readStoredToken` throws KeychainError as the
// keyring read does; `tools` may be null (no tools are looked for). Both stores must
// outlive every call; the finder keeps `tools` alive itself.
SignInFinder finder(CookieStore& cookies, std::function<std::string()> readStoredToken,
                    std::shared_ptr<ToolSignIns> tools);

}  // namespace SignInDiscovery

}  // namespace tallyglass
