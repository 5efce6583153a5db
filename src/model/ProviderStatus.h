#pragma once

#include "model/Date.h"
#include "model/ProviderSnapshot.h"
#include "model/SignInSource.h"

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// What the app model keeps per service for the interface.
struct ProviderStatus {
    // The last good snapshot: kept through ordinary failures, dropped on an
    // authentication failure or a disconnect.
    std::optional<ProviderSnapshot> snapshot{};
    bool isLoading = false;
    std::optional<std::string> error{};
    bool errorIsAuth = false;
    std::optional<Date> lastAttempt{};
    // The technical account behind `error` (a transport failure's own text), for a bug
    // report only; the card shows `error`.
    std::optional<std::string> errorDetail{};
    // The sign-in the snapshot was read with (or the last one tried, after a failure).
    std::optional<SignInSource> source{};
    // Every sign-in found at the last refresh, in the automatic order: the choices of the
    // card's "Sign in with" menu.
    std::vector<SignInSource> sources{};
    // No sign-in of any kind was found: the service was not asked and only invites the
    // user to connect.
    bool notSetUp = false;
    // A browser's sign-in the user offered that could not be used (the import was
    // refused). The card says so, but the figures are as fresh as they were: it is not
    // `error`. The next refresh's outcome replaces it.
    std::optional<std::string> signInProblem{};
};

}  // namespace tallyglass
