#pragma once

#include "auth/KeychainError.h"
#include "model/Date.h"
#include "model/ProviderError.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"
#include "model/QuotaWindow.h"
#include "net/Endpoint.h"
#include "net/HTTPClient.h"
#include "providers/UsageProviderBox.h"
#include "providers/copilot/CopilotUserResponse.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// Reads a GitHub account's Copilot allowances with the GitHub token it is given (the one
// pasted into tallyglass, or one a GitHub tool keeps): one GET of copilot_internal/user,
// mapped onto one snapshot with a window per quota. Holds no state.
class CopilotProvider final : public UsageProviderBox {
public:
    // The known quotas, in the order they are shown, and their window labels; any other
    // quota follows them in ascending key order.
    struct KnownQuota {
        std::string_view key;
        std::string_view label;
    };
    static constexpr std::array<KnownQuota, 3> ordering{{
        {"premium_interactions", "Premium requests"},
        {"chat", "Chat"},
        {"completions", "Code completions"},
    }};

    // `session` is the program's HTTP session; `apiOrigin` is the GitHub REST API origin
    // (scheme and host), which tests point at a loopback server.
    explicit CopilotProvider(std::shared_ptr<HTTPSession> session, std::string_view apiOrigin = origins::githubAPI);

    // Snake-case keys, flexible ISO dates, three attempts.
    HTTPClient http;
    // The GitHub REST API origin followed by copilot_internal/user.
    std::string userURL;
    // The clock that stamps snapshots.
    std::function<Date()> now = &Date::now;

    ProviderID id() const override { return ProviderID::copilot; }
    ProviderSnapshot fetchSnapshot(const SignInCredential& credential, std::stop_token stop) const override;

    // The request for the user record (no token: that is added per fetch).
    Endpoint userEndpoint() const;

    // The snapshot of one answer, fetched at `now`. Throws notEntitled when no quota
    // yields a window.
    static ProviderSnapshot snapshot(const CopilotUserResponse& response, Date now);

    // The card text for a stored token that cannot be read (authRequired, except for a
    // keyring that is not there at all).
    static ProviderError tokenError(const KeychainError& error);
    // The token as it may be sent: spaces and line breaks around it dropped; authRequired
    // when nothing is left or it could not travel in one header line.
    static std::string sendableToken(std::string_view token);

    // `date` one calendar month earlier in UTC, same time of day; a day the earlier
    // month lacks becomes its last day (31 March -> 28 or 29 February).
    static std::optional<Date> oneMonthBefore(Date date);

private:
    static std::vector<QuotaWindow> makeWindows(const CopilotUserResponse& response, std::optional<Date> resetDate);
    // Copilot Free's windows: used = allowance (monthly_quotas) - left (limited_user_quotas).
    static std::vector<QuotaWindow> makeFreeWindows(const CopilotUserResponse& response, std::optional<Date> resetDate);
};

}  // namespace tallyglass
