/*
 * Fetches a Claude usage snapshot by one of two routes, chosen by the credential's source kind.
 * The web route first resolves an organization id, then runs five requests together under a
 * TaskGroup and passes their results to makeSnapshot. The OAuth route makes a single
 * bearer-authenticated request and passes it to makeOAuthSnapshot. Both assembly functions use
 * windows for the quota list and ClaudeUsageDetails for the detail tables. Every organization id
 * goes through pathSegment before it becomes part of a URL path.
 */
#include "providers/claude/ClaudeProvider.h"

#include "auth/CookieStore.h"
#include "model/ProviderError.h"
#include "model/URL.h"
#include "providers/TaskGroup.h"
#include "providers/claude/ClaudeUsageDetails.h"

#include <algorithm>

namespace tallyglass {
namespace {

constexpr std::string_view noOrganization = "No Claude organization found for this account.";

// These are the characters a URL path segment may carry unencoded: letters, digits and "-._~".
// pathSegment percent-encodes every other byte, including '/', '?', '#' and '%'.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

// Each request gets at most three attempts. Keys are decoded as written and dates as flexible ISO
// 8601. No cookie store is set here; the web route passes the credential's cookies in each
// request's RequestAuth instead.
ClaudeProvider::ClaudeProvider(std::shared_ptr<HTTPSession> session, std::string base, std::string apiBase)
    : base(std::move(base)),
      apiBase(std::move(apiBase)),
      http{.provider = ProviderID::claude,
           .style = {DecodingStyle::Keys::asWritten, DecodingStyle::Dates::flexibleISO8601},
           .maxAttempts = 3,
           .limits = {},
           .wait = {},
           .cookies = nullptr,
           .session = std::move(session)} {}

// Examples: "ab/c" becomes "ab%2Fc", "." becomes "%2E" and ".." becomes "%2E%2E", but "a.b" keeps
// its dot. An empty identifier counts as all dots and yields an empty segment.
std::string ClaudeProvider::pathSegment(std::string_view identifier) {
    static constexpr char hex[] = "0123456789ABCDEF";
    // "." and ".." are dot-segments that URL parsing would resolve away, taking the
    // segment before them along; written encoded they are plain names.
    const bool onlyDots = identifier.find_first_not_of('.') == std::string_view::npos;
    std::string segment;
    for (const unsigned char c : identifier) {
        if (isUnreserved(c) && !(onlyDots && c == '.')) {
            segment += static_cast<char>(c);
        } else {
            // Each byte of a multi-byte UTF-8 character is encoded separately, high nibble first.
            // For example, '/' (0x2F) becomes "%2F".
            segment += '%';
            segment += hex[c >> 4];
            segment += hex[c & 0x0F];
        }
    }
    return segment;
}

// Every request is a GET on base + "/" + path and carries the usage settings page as its Referer.
// The capture name is passed through as given.
Endpoint ClaudeProvider::endpoint(std::string path, std::string captureName, std::vector<URLQueryItem> query) const {
    Endpoint e;
    e.method = HTTPMethod::get;
    e.url = base + "/" + path;
    e.query = std::move(query);
    e.headers = {{"Referer", base + "/settings/usage"}};
    e.captureName = std::move(captureName);
    return e;
}

Endpoint ClaudeProvider::organizationEndpoint(const std::string& orgID, std::string_view subpath,
                                              std::string captureName, std::vector<URLQueryItem> query) const {
    return endpoint("api/organizations/" + pathSegment(orgID) + "/" + std::string(subpath), std::move(captureName),
                    std::move(query));
}

std::string ClaudeProvider::resolveOrgID(const SignInCredential& credential, const RequestAuth& auth,
                                         std::stop_token stop) const {
    // The cookie is used only when base parses as a URL, the cookie belongs to it and its value is
    // non-empty. Otherwise the organization list decides. The cookie's value is not checked here;
    // pathSegment encodes it later.
    if (credential.cookies) {
        if (const std::optional<URL> url = URL::parse(base)) {
            for (const Cookie& cookie : *credential.cookies) {
                if (cookie.name == "lastActiveOrg" && !cookie.value.empty() &&
                    CookieStore::belongsToURL(cookie, *url)) {
                    return cookie.value;
                }
            }
        }
    }
    // Unlike the list that webSnapshot fetches as an optional extra, this list is requested as a
    // plain vector, so here it is required.
    const auto orgs = http.fetch<std::vector<ClaudeOrg>>(endpoint("api/organizations", "organizations"), auth, stop);
    // Only the first organization counts: the service lists the account's own first. An
    // empty uuid names nothing and would leave an empty path segment.
    if (orgs.empty() || !orgs.front().uuid || orgs.front().uuid->empty()) {
        throw ProviderError::parseFailed(std::string(noOrganization));
    }
    return *orgs.front().uuid;
}

ProviderSnapshot ClaudeProvider::fetchSnapshot(const SignInCredential& credential, std::stop_token stop) const {
    // Only a claudeCode source takes the OAuth route. Every other source kind takes the web route,
    // whether or not it has cookies.
    if (credential.source.kind == SignInSourceKind::claudeCode) return oauthSnapshot(credential, stop);
    return webSnapshot(credential, stop);
}

ProviderSnapshot ClaudeProvider::oauthSnapshot(const SignInCredential& credential, std::stop_token stop) const {
    Endpoint usageEndpoint;
    usageEndpoint.url = apiBase + "/api/oauth/usage";
    usageEndpoint.headers = {{"anthropic-beta", std::string(oauthBeta)}};
    usageEndpoint.captureName = "oauth_usage";
    // The OAuth route has no organization step. The bearer token is the credential's secret, and
    // the user agent is passed only when it is non-empty.
    const RequestAuth auth = RequestAuth::bearer(
        credential.secret, {}, credential.userAgent.empty() ? std::nullopt : std::optional(credential.userAgent));
    const auto usage = http.fetch<ClaudeUsageResponse>(usageEndpoint, auth, stop);
    // now() is read once, after the response arrives, so fetchedAt marks when the answer came in.
    return makeOAuthSnapshot(usage, credential.source, now());
}

ProviderSnapshot ClaudeProvider::webSnapshot(const SignInCredential& credential, std::stop_token stop) const {
    const RequestAuth auth = RequestAuth::session(credential.cookies, credential.userAgent);
    const std::string orgID = resolveOrgID(credential, auth, stop);

    const Endpoint usageEndpoint = organizationEndpoint(orgID, "usage", "organizations_usage");
    const Endpoint orgsEndpoint = endpoint("api/organizations", "organizations");
    const Endpoint creditsEndpoint = organizationEndpoint(orgID, "prepaid/credits", "prepaid_credits");
    const Endpoint spendEndpoint = organizationEndpoint(orgID, "overage_spend_limit", "overage_spend_limit");
    // The resets request uses the same usage path plus two query flags. ClaudeResetResponse reads
    // only the "cedar_ember" block of that answer.
    const Endpoint resetsEndpoint =
        organizationEndpoint(orgID, "usage", "usage_resets", {{"cedar_ember", "1"}, {"skip_spend", "1"}});

    // These optionals let the results outlive the TaskGroup scope. usage is always set by the time
    // control reaches makeSnapshot, because a failed usage request leaves the scope by exception.
    std::optional<ClaudeUsageResponse> usage;
    std::optional<std::vector<ClaudeOrg>> orgs;
    std::optional<ClaudeCreditBalance> credits;
    std::optional<ClaudeSpendLimit> spendLimit;
    std::optional<ClaudeResetResponse> resets;
    {
        // All five start now. A failed usage request leaves this scope by its exception,
        // which stops the other children and waits for them.
        TaskGroup group{stop};
        // The usage request is required, so its child is spawned with spawn. The four extras are
        // fetched as optionals, so an empty answer reaches makeSnapshot as nullopt instead of
        // failing the snapshot.
        auto usageChild =
            group.spawn([&](std::stop_token s) { return http.fetch<ClaudeUsageResponse>(usageEndpoint, auth, s); });
        auto orgsChild = group.spawnOptional([&](std::stop_token s) {
            return http.fetch<std::optional<std::vector<ClaudeOrg>>>(orgsEndpoint, auth, s);
        });
        auto creditsChild = group.spawnOptional([&](std::stop_token s) {
            return http.fetch<std::optional<ClaudeCreditBalance>>(creditsEndpoint, auth, s);
        });
        auto spendChild = group.spawnOptional(
            [&](std::stop_token s) { return http.fetch<std::optional<ClaudeSpendLimit>>(spendEndpoint, auth, s); });
        auto resetsChild = group.spawnOptional(
            [&](std::stop_token s) { return http.fetch<std::optional<ClaudeResetResponse>>(resetsEndpoint, auth, s); });
        // The lambdas capture the endpoints and auth by reference. Those locals outlive the group,
        // because the group ends with this inner scope.
        usage = usageChild.get();
        orgs = orgsChild.get();
        credits = creditsChild.get();
        spendLimit = spendChild.get();
        resets = resetsChild.get();
    }
    // usage is dereferenced without a check, because reaching this line means usageChild.get()
    // returned.
    return makeSnapshot(orgID, *usage, orgs, credits, spendLimit, resets, now());
}

// Example: no limits, older keys five_hour and seven_day, spend enabled and spendLimitAnswered
// false. The result is "Session (5h)", "Weekly — all models", "Extra usage credits".
std::vector<QuotaWindow> ClaudeProvider::windows(const ClaudeUsageResponse& usage, bool spendLimitAnswered) {
    std::vector<QuotaWindow> result = usage.hasLimits ? usage.limitWindows() : usage.legacyWindows();
    if (!spendLimitAnswered) {
        if (auto spend = usage.spendWindow()) result.push_back(std::move(*spend));
    }
    // The comparator places subcycle before cycle. Because the sort is stable, windows of the same
    // kind keep the order they were built in, such as the sorted key order of the older windows.
    std::stable_sort(result.begin(), result.end(), [](const QuotaWindow& a, const QuotaWindow& b) {
        return a.kind == WindowKind::subcycle && b.kind == WindowKind::cycle;
    });
    return result;
}

const ClaudeOrg* ClaudeProvider::chosenOrganization(const std::optional<std::vector<ClaudeOrg>>& orgs,
                                                    const std::string& orgID) {
    if (!orgs || orgs->empty()) return nullptr;
    // When no uuid matches orgID, for instance when a cookie names an organization the list lacks,
    // the first organization is used.
    const auto match =
        std::find_if(orgs->begin(), orgs->end(), [&](const ClaudeOrg& org) { return org.uuid == orgID; });
    // The returned pointer points into orgs and is valid only while that vector lives.
    return match != orgs->end() ? &*match : &orgs->front();
}

ProviderSnapshot ClaudeProvider::makeOAuthSnapshot(const ClaudeUsageResponse& usage, const SignInSource& source,
                                                   Date fetchedAt) {
    ProviderSnapshot snapshot;
    snapshot.provider = ProviderID::claude;
    // The sign-in names its rate-limit tier (or, in older files, only the subscription
    // type); both read as the web route reads an organization's tier: "Max 20×", "Pro".
    if (source.plan && !source.plan->empty()) snapshot.plan = ClaudeOrg::tierLabel(*source.plan);
    snapshot.accountLabel = accountLabel(source);
    // spendLimitAnswered is always false here, because this route never asks the spend-limit
    // endpoint. The body's spend window, decoded from "extra_usage", therefore shows.
    snapshot.windows = windows(usage, false);
    snapshot.fetchedAt = fetchedAt;
    // The organization's credits, spend limit and resets are web-session endpoints: the
    // OAuth sign-in has no way to them, so their absence is not news worth a note.
    snapshot.notes = usage.notes();
    // Without credits, spend limit or resets, the only sections that can appear are the cloud
    // credits, the product breakdown and a usage-credits section built from the body's spend
    // switch.
    snapshot.usageDetails = ClaudeUsageDetails::sections(usage, std::nullopt, std::nullopt, std::nullopt);
    return snapshot;
}

std::optional<std::string> ClaudeProvider::accountLabel(const SignInSource& source) {
    const auto has = [](const std::optional<std::string>& text) { return text && !text->empty(); };
    // Empty strings count as missing. With no account, the label is the organization alone, or
    // nothing.
    if (!has(source.account)) return has(source.organization) ? source.organization : std::nullopt;
    // A personal account's organization is named after its e-mail ("ada@example.com's
    // Organization"): saying the address twice tells nothing more.
    if (!has(source.organization) || source.organization->find(*source.account) != std::string::npos) {
        return source.account;
    }
    return *source.account + " \u00b7 " + *source.organization;
}

ProviderSnapshot ClaudeProvider::makeSnapshot(const std::string& orgID, const ClaudeUsageResponse& usage,
                                              const std::optional<std::vector<ClaudeOrg>>& orgs,
                                              const std::optional<ClaudeCreditBalance>& credits,
                                              const std::optional<ClaudeSpendLimit>& spendLimit,
                                              const std::optional<ClaudeResetResponse>& resets, Date fetchedAt) {
    ProviderSnapshot snapshot;
    snapshot.provider = ProviderID::claude;
    // Plan, account label and capabilities come only from an organization list that answered and
    // is non-empty. Without one they stay unset.
    if (const ClaudeOrg* org = chosenOrganization(orgs, orgID)) {
        snapshot.plan = org->planLabel();
        snapshot.accountLabel = org->name;
        snapshot.capabilities = org->capabilityChips();
    }
    // When the spend-limit endpoint answered, the extra-usage figures move from the windows into
    // the details.
    snapshot.windows = windows(usage, spendLimit.has_value());
    snapshot.fetchedAt = fetchedAt;

    // The body's note comes first, then one note per missing extra. A missing organization list
    // adds no note.
    snapshot.notes = usage.notes();
    if (!credits) snapshot.notes.push_back("Credit balance unavailable");
    if (!spendLimit) snapshot.notes.push_back("Monthly spend unavailable");
    if (!resets) snapshot.notes.push_back("Usage resets unavailable");

    snapshot.usageDetails = ClaudeUsageDetails::sections(usage, credits, spendLimit, resets);
    return snapshot;
}

}  // namespace tallyglass
