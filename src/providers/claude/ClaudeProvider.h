#pragma once

#include "model/Date.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"
#include "net/Endpoint.h"
#include "net/HTTPClient.h"
#include "providers/UsageProviderBox.h"
#include "providers/claude/ClaudeCreditBalance.h"
#include "providers/claude/ClaudeOrg.h"
#include "providers/claude/ClaudeResetResponse.h"
#include "providers/claude/ClaudeSpendLimit.h"
#include "providers/claude/ClaudeUsageResponse.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// Reads Claude with the credential it is given.
//
// A web session: works out which organization to read (the "lastActiveOrg" cookie, else
// the first organization of the account), then fetches its usage together with four
// optional extras — organization list, prepaid credits, monthly spend limit, usage-limit
// resets — in parallel. Only the usage is required; a missing extra becomes a note or
// simply leaves its figures out.
//
// Claude Code's sign-in: one request to the API origin's OAuth usage endpoint, which
// answers in the keyed windows form; the plan comes from the sign-in itself.
//
// Holds no state between refreshes; fetchSnapshot may run on several threads at once.
class ClaudeProvider final : public UsageProviderBox {
public:
    // `session` is the program's HTTP session; `base` is the web origin every path is
    // appended to (no trailing slash); `apiBase` the API origin Claude Code's sign-in is
    // read from.
    explicit ClaudeProvider(std::shared_ptr<HTTPSession> session, std::string base = std::string(origins::claude),
                            std::string apiBase = std::string(origins::anthropicAPI));

    ProviderID id() const override { return ProviderID::claude; }
    ProviderSnapshot fetchSnapshot(const SignInCredential& credential, std::stop_token stop) const override;

    // The beta flag the OAuth usage endpoint asks for.
    static constexpr std::string_view oauthBeta = "oauth-2025-04-20";

    std::string base;
    std::string apiBase;
    HTTPClient http;
    // The clock that stamps fetchedAt.
    std::function<Date()> now = &Date::now;

    // --- The assembly rules, free of I/O ---

    // Windows in display order: the limit entries (or, for the older body shape, the keyed
    // windows), then the usage body's spend window unless the spend-limit endpoint
    // answered (its figures go to the details then); short windows first, stably.
    static std::vector<QuotaWindow> windows(const ClaudeUsageResponse& usage, bool spendLimitAnswered);
    // The organization whose uuid is orgID, else the first one; none for an absent or
    // empty list.
    static const ClaudeOrg* chosenOrganization(const std::optional<std::vector<ClaudeOrg>>& orgs,
                                               const std::string& orgID);
    // The snapshot of an OAuth usage answer: the body's windows (extra usage as the
    // "Extra usage credits" window), the plan as the sign-in's tier names it
    // ("default_claude_max_20x" -> "Max 20×", "max" -> "Max"), the account as below.
    static ProviderSnapshot makeOAuthSnapshot(const ClaudeUsageResponse& usage, const SignInSource& source,
                                              Date fetchedAt);
    // The account line of a sign-in: "<e-mail> · <organization>", either alone when the
    // other is missing, the e-mail alone when the organization is named after it.
    static std::optional<std::string> accountLabel(const SignInSource& source);
    static ProviderSnapshot makeSnapshot(const std::string& orgID, const ClaudeUsageResponse& usage,
                                         const std::optional<std::vector<ClaudeOrg>>& orgs,
                                         const std::optional<ClaudeCreditBalance>& credits,
                                         const std::optional<ClaudeSpendLimit>& spendLimit,
                                         const std::optional<ClaudeResetResponse>& resets, Date fetchedAt);

    // The organization identifier as one path segment: percent-encoded, so that a value
    // from a cookie or a response can never change the path or add a query.
    static std::string pathSegment(std::string_view identifier);

private:
    ProviderSnapshot webSnapshot(const SignInCredential& credential, std::stop_token stop) const;
    ProviderSnapshot oauthSnapshot(const SignInCredential& credential, std::stop_token stop) const;
    std::string resolveOrgID(const SignInCredential& credential, const RequestAuth& auth, std::stop_token stop) const;
    Endpoint endpoint(std::string path, std::string captureName, std::vector<URLQueryItem> query = {}) const;
    Endpoint organizationEndpoint(const std::string& orgID, std::string_view subpath, std::string captureName,
                                  std::vector<URLQueryItem> query = {}) const;
};

}  // namespace tallyglass
