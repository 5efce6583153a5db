#pragma once

// What a test needs to build an app model: scripted adapters for the services it names,
// and the account stores every model test starts from. A test changes only what it is
// about (a keyring that waits, a sign-in found through a tool, …).

#include "app/AppModel.h"
#include "app/ModelTestKit.h"
#include "model/ProviderTraits.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallyglass::test {

// A table with a scripted adapter for each of `ids` (and none for the other services);
// each adapter is also put in `fakes`, for the test to answer.
inline ProviderTable scriptedTable(const std::vector<ProviderID>& ids,
                                   std::map<ProviderID, std::shared_ptr<ScriptedProvider>>& fakes) {
    ProviderTable table;
    for (const ProviderID id : ids) {
        fakes[id] = std::make_shared<ScriptedProvider>(id);
        table[id] = fakes[id];
    }
    return table;
}

// Every service signed in with tallyglass's own stored sign-in; a keyring that holds
// nothing and keeps nothing (never the user's own); a sign-in helper whose profile
// clearing ends at once.
inline AppAccountStores quietStores() {
    AppAccountStores stores;
    stores.findSignIns = signedInEverywhere();
    stores.gitHubKeyring = {.read = []() -> std::string { throw std::runtime_error("no keyring in this test"); },
                            .save = [](const std::string&) {},
                            .remove = [] {}};
    stores.clearBrowserProfile = [](ProviderID, std::function<void()> cleared) { cleared(); };
    return stores;
}

}  // namespace tallyglass::test
