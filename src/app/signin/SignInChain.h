#pragma once

#include "auth/SignInCredential.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"
#include "model/SignInSource.h"
#include "providers/UsageProviderBox.h"

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace tallyglass {

// One refresh of one service through its chain of sign-ins. Automatic: the sources are
// tried in the order they were found (the user's own stored session or token, then the
// tools' sign-ins, then the Codex CLI's log); one that is unusable (missing, expired,
// unreadable) is passed over without a request, one the service refuses (authRequired) is
// passed over within the same refresh, and the first answer wins. Any other failure (the
// network, a rate limit, a changed format) ends the refresh: the next source would meet it
// too. Pinned: only sources of that kind are used, and their failure is the refresh's,
// naming the source. A service without any source is not asked at all.
//
// Blocking; runs on the refresh's worker thread. Holds secrets only while it runs.
class SignInChain {
public:
    struct Outcome {
        std::optional<ProviderSnapshot> snapshot{};
        std::exception_ptr error{};
        // The source that served the figures, or the last one tried.
        std::optional<SignInSource> source{};
        // Everything found, secrets left behind.
        std::vector<SignInSource> sources{};
        // Nothing was found: nothing was asked.
        bool notSetUp = false;
    };

    static Outcome run(const UsageProviderBox& adapter, const std::vector<SignInCredential>& found,
                       std::optional<SignInSourceKind> pinned, std::stop_token stop);

    // The source Automatic would use first: the first usable one; none when none is.
    static std::optional<SignInSource> automaticChoice(const std::vector<SignInSource>& sources);
};

}  // namespace tallyglass
