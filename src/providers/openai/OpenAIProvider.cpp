#include "providers/openai/OpenAIProvider.h"

#include "model/CancellationError.h"
#include "model/ProviderError.h"
#include "net/RequestAuth.h"
#include "providers/TaskGroup.h"
#include "providers/openai/OpenAIAccountCheck.h"
#include "providers/openai/OpenAICodexLogUsage.h"
#include "providers/openai/OpenAICodexUsage.h"
#include "providers/openai/OpenAIDailyUsage.h"
#include "providers/openai/OpenAIMe.h"
#include "providers/openai/OpenAISession.h"

#include <algorithm>
#include <map>
#include <utility>

namespace tallyglass {
namespace {

// "just now", "12 min ago", "3 h ago", "2 days ago": how old the logged figures are.
std::string agoText(Date then, Date now) {
    const double seconds = std::max(0.0, now.timeIntervalSince(then));
    const auto whole = [](double value) { return std::to_string(static_cast<long long>(value)); };
    if (seconds < 60) return "just now";
    if (seconds < 3600) return whole(seconds / 60) + " min ago";
    if (seconds < 86400) return whole(seconds / 3600) + " h ago";
    const double days = seconds / 86400;
    return days < 2 ? "1 day ago" : whole(days) + " days ago";
}

// A plan as a sign-in or the log names it ("plus", "pro").
std::string planFromType(const std::string& type) {
    return OpenAIAccountCheck::label(type).value_or(OpenAIAccountCheck::tidiedPlan(type));
}

}  // namespace

OpenAIProvider::OpenAIProvider(std::shared_ptr<HTTPSession> session, std::string origin) : base_(std::move(origin)) {
    http.session = std::move(session);
    http.provider = ProviderID::openai;
    http.style = DecodingStyle{DecodingStyle::Keys::asWritten, DecodingStyle::Dates::flexibleISO8601};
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

OpenAIProvider::Token OpenAIProvider::accessToken(const RequestAuth& auth, std::stop_token stop) const {
    if (std::optional<std::string> cached = accessTokens_.cached(now())) return Token{std::move(cached), true};

    Endpoint endpoint;
    endpoint.url = base_ + "/api/auth/session";
    endpoint.captureName = "auth_session";
    std::optional<OpenAISession> session;
    try {
        session = http.fetch<std::optional<OpenAISession>>(endpoint, auth, stop);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // Signed out, a server hiccup or an odd answer: go on with cookies alone and let
        // the backend say whether the session is good.
        return Token{};
    }
    if (!session || !session->accessToken || session->accessToken->empty()) return Token{};

    std::optional<Date> sessionExpiry = session->expires ? session->expires->value : std::nullopt;
    accessTokens_.store(*session->accessToken, sessionExpiry, now());
    return Token{session->accessToken, false};
}

ProviderSnapshot OpenAIProvider::fetchSnapshot(const SignInCredential& credential, std::stop_token stop) const {
    switch (credential.source.kind) {
        case SignInSourceKind::codexLog:
            if (!credential.codexLimits)
                throw ProviderError::authRequired("The Codex CLI's log holds no usage figures.");
            return logSnapshot(*credential.codexLimits, credential.source, now());
        case SignInSourceKind::codexCLI: {
            std::map<std::string, std::string> headers;
            if (credential.accountID && !credential.accountID->empty())
                headers["ChatGPT-Account-Id"] = *credential.accountID;
            const RequestAuth auth =
                RequestAuth::bearer(credential.secret, std::move(headers),
                                    credential.userAgent.empty() ? std::nullopt : std::optional(credential.userAgent));
            return snapshot(auth, std::nullopt, Required::usageOnly, credential.source, stop);
        }
        default: return sessionSnapshot(credential, stop);
    }
}

ProviderSnapshot OpenAIProvider::sessionSnapshot(const SignInCredential& credential, std::stop_token stop) const {
    const RequestAuth auth = RequestAuth::session(credential.cookies, credential.userAgent);
    const Token first = accessToken(auth, stop);
    try {
        return snapshot(auth, first.token, Required::userAndUsage, credential.source, stop);
    } catch (const ProviderError& error) {
        if (!error.isAuthRequired() || !first.wasCached) throw;
    }
    // The cached token was refused (revoked, or the user signed in as someone else):
    // one more try with a token straight from the session.
    accessTokens_.clear();
    const Token fresh = accessToken(auth, stop);
    return snapshot(auth, fresh.token, Required::userAndUsage, credential.source, stop);
}

ProviderSnapshot OpenAIProvider::snapshot(const RequestAuth& auth, const std::optional<std::string>& token,
                                          Required required, const SignInSource& source, std::stop_token stop) const {
    const Endpoint meEndpoint = backendEndpoint("backend-api/me", "me", token);
    const Endpoint checkEndpoint = backendEndpoint("backend-api/accounts/check/v4-2023-04-27", "accounts_check", token);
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
        auto meTask = group.spawn([&](std::stop_token s) -> std::optional<OpenAIMe> {
            if (required == Required::userAndUsage) return http.fetch<OpenAIMe>(meEndpoint, auth, s);
            try {
                return http.fetch<std::optional<OpenAIMe>>(meEndpoint, auth, s);
            } catch (const CancellationError&) {
                throw;
            } catch (const std::exception&) {
                return std::nullopt;
            }
        });
        auto checkTask = group.spawnOptional(
            [&](std::stop_token s) { return http.fetch<std::optional<OpenAIAccountCheck>>(checkEndpoint, auth, s); });
        auto usageTask = group.spawn([&](std::stop_token s) -> std::optional<OpenAICodexUsage> {
            try {
                return http.fetch<OpenAICodexUsage>(usageEndpoint, auth, s);
            } catch (const ProviderError& error) {
                // No Codex usage for this account (404): the rest of the picture still stands.
                if (error.kind() == ProviderError::Kind::notEntitled && required == Required::userAndUsage)
                    return std::nullopt;
                throw;
            }
        });
        auto dailyTask = group.spawnOptional(
            [&](std::stop_token s) { return http.fetch<std::optional<OpenAIDailyUsage>>(dailyEndpoint, auth, s); });

        me = meTask.get();
        check = checkTask.get();
        usage = usageTask.get();
        daily = dailyTask.get();
    }
    if (stop.stop_requested()) throw CancellationError();

    // The web session proves itself by the user it names; a tool's token has already
    // proved itself by the usage answer.
    if (required == Required::userAndUsage) {
        if (me->isAnonymous()) throw ProviderError::authRequired(std::string(notSignedIn));
        if (check && check->isGuest()) throw ProviderError::authRequired(std::string(notSignedIn));
    }

    const Date fetchedAt = now();
    ProviderSnapshot result;
    result.provider = ProviderID::openai;
    result.plan = check ? check->planLabel() : std::nullopt;
    if (!result.plan && source.plan && !source.plan->empty()) {
        result.plan = planFromType(*source.plan);
    }
    if (me) result.accountLabel = me->email ? me->email : me->name;
    if (!result.accountLabel) result.accountLabel = source.account;
    result.cycleStart = std::nullopt;
    result.cycleEnd = check ? check->cycleEnd() : std::nullopt;
    result.windows = usage ? usage->windows(fetchedAt) : std::vector<QuotaWindow>{};
    result.fetchedAt = fetchedAt;
    result.capabilities = check ? check->capabilityChips() : std::vector<ProviderCapability>{};

    if (check) result.notes = check->notes();
    // The web session has always gone without the account check silently; a tool's token
    // that could not read the account says so, since its plan may then be the token's own.
    if (required == Required::usageOnly && (!me || !check)) result.notes.push_back("Account details unavailable");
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

ProviderSnapshot OpenAIProvider::logSnapshot(const CodexRateLimits& limits, const SignInSource& source, Date now) {
    ProviderSnapshot result;
    result.provider = ProviderID::openai;
    std::optional<std::string> planType = source.plan;
    for (const CodexRateLimits::Family& family : limits.families) {
        if (family.planType) {
            planType = family.planType;
            break;
        }
    }
    if (planType && !planType->empty()) {
        result.plan = planFromType(*planType);
    }
    result.accountLabel = source.account;
    result.windows = OpenAICodexLogUsage::windows(limits, now);
    // The figures are as old as the newest log line: that is when they were last true.
    // A line dated ahead of this clock is taken as written now, and the note says so.
    result.fetchedAt = OpenAICodexLogUsage::recordedAt(limits, now).value_or(now);
    if (OpenAICodexLogUsage::datedAhead(limits, now)) {
        result.notes.push_back("From the Codex CLI's log, dated ahead: shown as now");
    } else {
        result.notes.push_back("From the Codex CLI's log, " + agoText(result.fetchedAt, now));
    }
    if (result.windows.empty()) result.notes.push_back("No current limits in the log");
    if (auto sections = OpenAICodexLogUsage::sections(limits); !sections.empty()) {
        result.usageDetails = std::move(sections);
    }
    return result;
}

}  // namespace tallyglass
