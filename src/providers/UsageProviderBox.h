#pragma once

#include "auth/SignInCredential.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"

#include <stop_token>

namespace tallyglass {

// The one thing the app model knows about a service's adapter.
//
// fetchSnapshot blocks; the model calls it on a worker thread, and it may run several
// times at once for the same service (a manual refresh during an automatic one), so
// implementations hold no mutable state beyond their own locked caches. It is given the
// credential the sign-in chain chose and reads no store of its own. Failures are thrown:
// ProviderError carries its own text (authRequired: this credential was refused); a stop
// request ends the call with CancellationError, which is no outcome.
class UsageProviderBox {
public:
    virtual ~UsageProviderBox() = default;
    virtual ProviderID id() const = 0;
    virtual ProviderSnapshot fetchSnapshot(const SignInCredential& credential, std::stop_token stop) const = 0;
    // The service's stored web session was cleared or replaced (a disconnect, an import):
    // whatever the adapter keeps from the old session belongs to a login that is gone, and
    // the next fetch must not use it. The composition root connects this to the cookie
    // store (connectSessionClearing). Called on the main thread, possibly while a fetch
    // runs on a worker.
    virtual void sessionCleared() const {}
};

}  // namespace tallyglass
