#include "providers/openai/OpenAIProvider.h"

#include "model/CancellationError.h"
#include "model/ProviderError.h"
#include "net/RequestAuth.h"
#include "providers/TaskGroup.h"
#include "providers/openai/AccessTokenCache.h"
#include "providers/openai/OpenAIAccountCheck.h"
#include "providers/openai/OpenAICodexUsage.h"
#include "providers/openai/OpenAIDailyUsage.h"
#include "providers/openai/OpenAIMe.h"
#include "providers/openai/OpenAISession.h"

#include <utility>

namespace tallyglass {

OpenAIProvider::OpenAIProvider(std::string origin, CookieStore* cookies) : base_(std::move(origin)) {
    http.provider = ProviderID::openai;
    http.cookies = cookies;
    http.style =
        DecodingStyle{DecodingStyle::Keys::asWritten, DecodingStyle::Dates::flexibleISO8601};
    http.maxAttempts = 3;
}

Endpoint OpenAIProvider::backendEndpoint(std::string_view path, std::string captureName,
                                         const std::optional<std::string>& token) const {
    Endpoint endpoint;
    endpoint.url = base_ + "/" + std::string(path);
    endpoint.captureName = std::move(captureName);
    endpoint.headers["Referer"] = base_ + "/";
    endpoint.headers["Origin"] = base_;
    // Without a token the backend still accepts the session cookies alone.
    if (token && !token->empty()) endpoint.headers["Authorization"] = "Bearer " + *token;
    return endpoint;
}

OpenAIProvider::Token OpenAIProvider::accessToken(std::stop_token stop) const {
    AccessTokenCache& cache = AccessTokenCache::shared();
    if (std::optional<std::string> cached = cache.cached(now()))
        return Token{std::move(cached), true};

    Endpoint endpoint;
    endpoint.url = base_ + "/api/auth/session";
    endpoint.captureName = "auth_session";
    std::optional<OpenAISession> session;
    try {
        session = http.fetch<std::optional<OpenAISession>>(endpoint, RequestAuth::cookies(), stop);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // Signed out, a server hiccup or an odd answer: go on with cookies alone and let
        // the backend say whether the session is good.
        return Token{};
    }
    if (!session || !session->accessToken || session->accessToken->empty()) return Token{};

    std::optional<Date> sessionExpiry = session->expires ? session->expires->value : std::nullopt;
    cache.store(*session->accessToken, sessionExpiry, now());
    return Token{session->accessToken, false};
}

ProviderSnapshot OpenAIProvider::fetchSnapshot(std::stop_token stop) const {
    const Token first = accessToken(stop);
    try {
        return snapshot(first.token, stop);
    } catch (const ProviderError& error) {
        if (!error.isAuthRequired() || !first.wasCached) throw;
    }
    // The cached token was refused (revoked, or the user signed in as someone else):
    // one more try with a token straight from the session.
    AccessTokenCache::shared().clear();
    const Token fresh = accessToken(stop);
    return snapshot(fresh.token, stop);
}

ProviderSnapshot OpenAIProvider::snapshot(const std::optional<std::string>& token,
                                          std::stop_token stop) const {
    const RequestAuth auth = RequestAuth::cookies();
    const Endpoint meEndpoint = backendEndpoint("backend-api/me", "me", token);
    const Endpoint checkEndpoint =
        backendEndpoint("backend-api/accounts/check/v4-2023-04-27", "accounts_check", token);
    const Endpoint usageEndpoint = backendEndpoint("backend-api/wham/usage", "wham_usage", token);
    const Endpoint dailyEndpoint =
        backendEndpoint("backend-api/wham/usage/daily-token-usage-breakdown", "daily_usage", token);

    std::optional<OpenAIMe> me;
    std::optional<OpenAIAccountCheck> check;
    std::optional<OpenAICodexUsage> usage;
    std::optional<OpenAIDailyUsage> daily;
    {
        // Leaving this scope early (a failed mandatory request) stops and joins the rest.
        TaskGroup group{stop};
        auto meTask = group.spawn(
            [&](std::stop_token s) { return http.fetch<OpenAIMe>(meEndpoint, auth, s); });
        auto checkTask = group.spawnOptional([&](std::stop_token s) {
            return http.fetch<std::optional<OpenAIAccountCheck>>(checkEndpoint, auth, s);
        });
        auto usageTask = group.spawn([&](std::stop_token s) -> std::optional<OpenAICodexUsage> {
            try {
                return http.fetch<OpenAICodexUsage>(usageEndpoint, auth, s);
            } catch (const ProviderError& error) {
                // No Codex usage for this account (404): the rest of the picture still stands.
                if (error.kind() == ProviderError::Kind::notEntitled) return std::nullopt;
                throw;
            }
        });
        auto dailyTask = group.spawnOptional([&](std::stop_token s) {
            return http.fetch<std::optional<OpenAIDailyUsage>>(dailyEndpoint, auth, s);
        });

        me = meTask.get();
        check = checkTask.get();
        usage = usageTask.get();
        daily = dailyTask.get();
    }
    if (stop.stop_requested()) throw CancellationError();

    if (me->isAnonymous()) throw ProviderError::authRequired(std::string(notSignedIn));
    if (check && check->isGuest()) throw ProviderError::authRequired(std::string(notSignedIn));

    const Date fetchedAt = now();
    ProviderSnapshot result;
    result.provider = ProviderID::openai;
    result.plan = check ? check->planLabel() : std::nullopt;
    result.accountLabel = me->email ? me->email : me->name;
    result.cycleStart = std::nullopt;
    result.cycleEnd = check ? check->cycleEnd() : std::nullopt;
    result.windows = usage ? usage->windows(fetchedAt) : std::vector<QuotaWindow>{};
    result.fetchedAt = fetchedAt;
    result.capabilities = check ? check->capabilityChips() : std::vector<ProviderCapability>{};

    if (check) result.notes = check->notes();
    if (usage) {
        for (std::string& note : usage->notes()) result.notes.push_back(std::move(note));
        if (!daily) result.notes.push_back("Daily usage unavailable");
    }
    if (result.windows.empty()) result.notes.push_back("No numeric chat allowance published");

    std::vector<UsageSection> details = usage ? usage->sections() : std::vector<UsageSection>{};
    if (daily) {
        for (UsageSection& section : daily->sections()) details.push_back(std::move(section));
    }
    result.usageDetails = std::move(details);
    return result;
}

}  // namespace tallyglass
