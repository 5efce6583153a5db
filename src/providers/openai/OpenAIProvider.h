#pragma once

#include "auth/tools/CodexRateLimits.h"
#include "model/Date.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"
#include "net/Endpoint.h"
#include "net/HTTPClient.h"
#include "providers/UsageProviderBox.h"
#include "providers/openai/AccessTokenCache.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tallyglass {

// ChatGPT and Codex, read with the credential it is given:
//   the stored web session — the session's cookies buy an access token (kept in this
//     adapter's AccessTokenCache until the session is cleared), and the user, the
//     account check, the Codex usage and the daily breakdown are then read in parallel
//     with both;
//   the Codex CLI's sign-in — its access token is the bearer and its account id goes
//     along; only the usage limits are required (the token is made for them), the other
//     parts are dropped with a note when they fail;
//   the Codex CLI's log — the figures the service last sent to the CLI; no request at all.
//
// Its one piece of mutable state is the token cache, which locks itself: fetchSnapshot may
// run on several threads at once.
class OpenAIProvider final : public UsageProviderBox {
public:
    // `session` is the program's HTTP session; `origin` is the ChatGPT web origin (scheme
    // and host, no trailing slash), which tests point at a loopback server.
    explicit OpenAIProvider(std::shared_ptr<HTTPSession> session, std::string origin = std::string(origins::chatgpt));

    ProviderID id() const override { return ProviderID::openai; }
    ProviderSnapshot fetchSnapshot(const SignInCredential& credential, std::stop_token stop) const override;
    // The token was bought with the session that is gone.
    void sessionCleared() const override { accessTokens_.clear(); }

    // The access token bought with the stored web session, empty at first.
    AccessTokenCache& accessTokens() const { return accessTokens_; }

    // The snapshot of the figures in the Codex CLI's log, judged at `now`: the windows
    // still current, stamped with when the service sent them.
    static ProviderSnapshot logSnapshot(const CodexRateLimits& limits, const SignInSource& source, Date now);

    HTTPClient http;
    // The clock: token expiry, resets given in seconds from now, fetchedAt.
    std::function<Date()> now = &Date::now;

    const std::string& base() const { return base_; }

    static constexpr std::string_view notSignedIn = "Not signed in to ChatGPT — click Connect to sign in.";

private:
    struct Token {
        std::optional<std::string> token;
        bool wasCached = false;
    };

    // How much of the picture a credential must bring.
    enum class Required { userAndUsage, usageOnly };

    // From the cache, else from the session endpoint. Only a stop ends it with an error:
    // any other failure of the session request simply means there is no token.
    Token accessToken(const RequestAuth& auth, std::stop_token stop) const;
    ProviderSnapshot sessionSnapshot(const SignInCredential& credential, std::stop_token stop) const;
    ProviderSnapshot snapshot(const RequestAuth& auth, const std::optional<std::string>& token, Required required,
                              const SignInSource& source, std::stop_token stop) const;
    Endpoint backendEndpoint(std::string_view path, std::string captureName,
                             const std::optional<std::string>& token) const;

    std::string base_;
    mutable AccessTokenCache accessTokens_;
};

}  // namespace tallyglass
