#include "providers/copilot/CopilotProvider.h"

#include "net/DecodingStyle.h"
#include "net/RequestAuth.h"
#include "providers/copilot/CopilotLabels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <utility>

namespace tallyglass {
namespace {

constexpr double secondsPerDay = 86400;
// Far beyond any reset date; keeps the day count inside what the calendar types hold.
constexpr double maxDayCount = 10'000'000;

HTTPClient copilotClient(std::shared_ptr<HTTPSession> session) {
    HTTPClient client;
    client.session = std::move(session);
    client.provider = ProviderID::copilot;
    client.style = DecodingStyle{.keys = DecodingStyle::Keys::convertFromSnakeCase,
                                 .dates = DecodingStyle::Dates::flexibleISO8601};
    client.maxAttempts = 3;
    return client;
}

std::string withoutTrailingSlash(std::string_view origin) {
    while (!origin.empty() && origin.back() == '/') origin.remove_suffix(1);
    return std::string(origin);
}

// A token that cannot travel in one header line (it holds a line break or NUL) is as
// useless as an undecodable one; the client would refuse to send it anyway.
bool isSendable(const std::string& token) {
    return token.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

std::string trimmedToken(std::string_view token) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = token.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return std::string(token.substr(first, token.find_last_not_of(space) - first + 1));
}

// The keys of a quota map in display order with their labels: the known ones first, in
// their fixed order, then the rest by key (the map is sorted), titled.
template <class Quota>
std::vector<std::pair<std::string, std::string>> labelledKeys(const std::map<std::string, Quota>& quotas) {
    std::vector<std::pair<std::string, std::string>> order;  // key, label
    for (const CopilotProvider::KnownQuota& known : CopilotProvider::ordering) {
        order.emplace_back(std::string(known.key), std::string(known.label));
    }
    for (const auto& entry : quotas) {
        const std::string& key = entry.first;
        const bool isKnown = std::any_of(CopilotProvider::ordering.begin(), CopilotProvider::ordering.end(),
                                         [&key](const CopilotProvider::KnownQuota& known) { return known.key == key; });
        if (!isKnown) order.emplace_back(key, CopilotLabels::titled(key));
    }
    return order;
}

}  // namespace

CopilotProvider::CopilotProvider(std::shared_ptr<HTTPSession> session, std::string_view apiOrigin)
    : http(copilotClient(std::move(session))), userURL(withoutTrailingSlash(apiOrigin) + "/copilot_internal/user") {}

Endpoint CopilotProvider::userEndpoint() const {
    Endpoint endpoint;
    endpoint.method = HTTPMethod::get;
    endpoint.url = userURL;
    endpoint.captureName = "copilot_internal_user";
    return endpoint;
}

ProviderError CopilotProvider::tokenError(const KeychainError& error) {
    if (error.kind() == KeychainError::Kind::notFound) {
        return ProviderError::authRequired("Add a GitHub token to track Copilot usage.");
    }
    // Not an authentication failure: the stored token is probably fine, and treating it
    // as one would drop the cached figures and ask for a token that cannot be saved.
    if (error.kind() == KeychainError::Kind::unavailable) {
        return ProviderError::network(error.errorDescription() +
                                      " Copilot's token is kept there: run tallyglass in your desktop session.");
    }
    // A locked keyring still holds the token: unlocking it, not a new token, is the cure,
    // and the figures already shown stay.
    if (error.kind() == KeychainError::Kind::aclMismatch) return ProviderError::network(error.errorDescription());
    return ProviderError::authRequired(error.errorDescription() + " Re-enter your GitHub token.");
}

std::string CopilotProvider::sendableToken(std::string_view stored) {
    // `echo tok | secret-tool store …` keeps the newline; spaces or line breaks around a
    // token are never part of it.
    std::string token = trimmedToken(stored);
    if (token.empty()) throw tokenError(KeychainError::notFound());
    if (!isSendable(token)) throw tokenError(KeychainError::unreadable());
    return token;
}

ProviderSnapshot CopilotProvider::fetchSnapshot(const SignInCredential& credential, std::stop_token stop) const {
    const std::string token = sendableToken(credential.secret);
    const std::optional<std::string> agent =
        credential.userAgent.empty() ? std::nullopt : std::optional(credential.userAgent);
    const auto response = http.fetch<CopilotUserResponse>(userEndpoint(), RequestAuth::token(token, agent), stop);
    return snapshot(response, now());
}

std::optional<Date> CopilotProvider::oneMonthBefore(Date date) {
    using namespace std::chrono;
    const double seconds = date.timeIntervalSince1970();
    if (!std::isfinite(seconds)) return std::nullopt;
    const double dayCount = std::floor(seconds / secondsPerDay);
    if (std::abs(dayCount) > maxDayCount) return std::nullopt;
    const double timeOfDay = seconds - dayCount * secondsPerDay;

    const year_month_day day{sys_days{days{static_cast<int>(dayCount)}}};
    const year_month month = year_month{day.year(), day.month()} - months{1};
    const year_month_day earlier{month / std::min(day.day(), (month / last).day())};
    if (!earlier.ok()) return std::nullopt;
    const double earlierDays = static_cast<double>(sys_days{earlier}.time_since_epoch().count());
    return Date::fromTimeIntervalSince1970(earlierDays * secondsPerDay + timeOfDay);
}

std::vector<QuotaWindow> CopilotProvider::makeWindows(const CopilotUserResponse& response,
                                                      std::optional<Date> resetDate) {
    if (!response.quotaSnapshots) return {};
    const auto& quotas = *response.quotaSnapshots;

    const std::vector<std::pair<std::string, std::string>> order = labelledKeys(quotas);

    std::vector<QuotaWindow> windows;
    for (const auto& [key, label] : order) {
        const auto found = quotas.find(key);
        if (found == quotas.end()) continue;
        const CopilotQuotaSnapshot& q = found->second;
        if (q.hasQuota == false) continue;

        const bool credits = key == "premium_interactions" && response.usesTokenBasedBilling(q);

        QuotaWindow window;
        window.label = credits ? "Included AI credits" : label;
        window.kind = WindowKind::cycle;
        window.unit = credits ? QuotaUnit::credits : QuotaUnit::requests;
        window.resetsAt = resetDate;
        window.detail = std::nullopt;
        window.severity = std::nullopt;
        window.isActive = false;
        if (q.overageCount) {
            window.overage = Overage{.count = *q.overageCount,
                                     .permitted = q.overagePermitted.value_or(false),
                                     .entitlement = q.overageEntitlement};
        }

        if (q.unlimited == true) {
            window.isUnlimited = true;
        } else {
            const std::optional<double> remaining = q.quotaRemaining ? q.quotaRemaining : q.remaining;
            std::optional<double> used;
            if (q.entitlement && remaining) {
                used = std::max(*q.entitlement - *remaining, 0.0);
            } else if (credits) {
                used = q.creditsUsed;
            }
            if (q.entitlement && *q.entitlement > 0 && used) {
                window.usedFraction = std::clamp(*used / *q.entitlement, 0.0, 1.0);
            } else if (q.percentRemaining) {
                window.usedFraction = std::clamp(1 - *q.percentRemaining / 100, 0.0, 1.0);
            }
            window.used = used;
            window.limit = q.entitlement;
            window.isUnlimited = false;
        }
        windows.push_back(std::move(window));
    }
    return windows;
}

std::vector<QuotaWindow> CopilotProvider::makeFreeWindows(const CopilotUserResponse& response,
                                                          std::optional<Date> resetDate) {
    if (!response.monthlyQuotas) return {};
    const auto& allowances = *response.monthlyQuotas;
    std::vector<QuotaWindow> windows;
    for (const auto& [key, label] : labelledKeys(allowances)) {
        const auto allowance = allowances.find(key);
        // Without a positive allowance there is nothing to measure against: the quota is
        // not part of the plan.
        if (allowance == allowances.end() || !allowance->second || !(*allowance->second > 0)) continue;
        const double limit = *allowance->second;

        QuotaWindow window;
        window.label = label;
        window.kind = WindowKind::cycle;
        window.unit = QuotaUnit::requests;
        window.limit = limit;
        window.resetsAt = resetDate;
        std::optional<double> left;
        if (response.limitedUserQuotas) {
            if (const auto found = response.limitedUserQuotas->find(key); found != response.limitedUserQuotas->end()) {
                left = found->second;
            }
        }
        // What is left is what the service reports; without it the use is unknown, not nil.
        if (left) {
            const double used = std::max(limit - *left, 0.0);
            window.used = used;
            window.usedFraction = std::clamp(used / limit, 0.0, 1.0);
        }
        windows.push_back(std::move(window));
    }
    return windows;
}

ProviderSnapshot CopilotProvider::snapshot(const CopilotUserResponse& response, Date now) {
    std::optional<Date> resetDate = response.quotaResetDateUtc;
    if (!resetDate && response.quotaResetDate) {
        resetDate = DecodingStyle::parseISO(*response.quotaResetDate);
    }
    if (!resetDate && response.limitedUserResetDate) {
        resetDate = DecodingStyle::parseISO(*response.limitedUserResetDate);
    }

    std::vector<QuotaWindow> windows = makeWindows(response, resetDate);
    // Copilot Free (the most common plan) reports its quotas apart, as left and allowance.
    if (windows.empty()) windows = makeFreeWindows(response, resetDate);
    if (windows.empty()) {
        throw ProviderError::notEntitled("No Copilot quota data for this account \u2014 is Copilot enabled?");
    }

    ProviderSnapshot result;
    result.provider = ProviderID::copilot;
    result.plan = response.planLabel();
    result.accountLabel = response.login;
    result.cycleStart = resetDate ? oneMonthBefore(*resetDate) : std::nullopt;
    result.cycleEnd = resetDate;
    result.windows = std::move(windows);
    result.fetchedAt = now;
    result.capabilities = response.capabilities();
    result.notes = response.notes();
    result.usageDetails = response.usageSections();
    return result;
}

}  // namespace tallyglass
