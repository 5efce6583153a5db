#pragma once

#include "model/Date.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"
#include "net/Endpoint.h"
#include "net/HTTPClient.h"
#include "providers/UsageProviderBox.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tallyglass {

// ChatGPT and Codex, read with the ChatGPT web session: the session's cookies buy an
// access token (cached process-wide, see AccessTokenCache), and the user, the account
// check, the Codex usage and the daily breakdown are then read in parallel with both.
//
// A value without mutable state: fetchSnapshot may run on several threads at once.
class OpenAIProvider final : public UsageProviderBox {
public:
    // `origin` is the ChatGPT web origin (scheme and host, no trailing slash); tests
    // point it at a loopback server. `cookies`: the session storage its requests read
    // (null: CookieStore::shared()).
    explicit OpenAIProvider(std::string origin = std::string(origins::chatgpt), CookieStore* cookies = nullptr);

    ProviderID id() const override { return ProviderID::openai; }
    ProviderSnapshot fetchSnapshot(std::stop_token stop) const override;

    HTTPClient http;
    // The clock: token expiry, resets given in seconds from now, fetchedAt.
    std::function<Date()> now = &Date::now;

    const std::string& base() const { return base_; }

    static constexpr std::string_view notSignedIn =
        "Not signed in to ChatGPT — click Connect to sign in.";

private:
    struct Token {
        std::optional<std::string> token;
        bool wasCached = false;
    };

    // From the cache, else from the session endpoint. Only a stop ends it with an error:
    // any other failure of the session request simply means there is no token.
    Token accessToken(std::stop_token stop) const;
    ProviderSnapshot snapshot(const std::optional<std::string>& token, std::stop_token stop) const;
    Endpoint backendEndpoint(std::string_view path, std::string captureName,
                             const std::optional<std::string>& token) const;

    std::string base_;
};

}  // namespace tallyglass
