/*
 * Builds a Cursor usage snapshot from six dashboard requests made with one web session.
 * fetchSnapshot asks for the user first, because the per-model request needs its `sub`. It then
 * runs the other five as children of one TaskGroup and collects them. Those records go to the
 * static snapshot, which works out the billing cycle, quota windows, plan, notes and detail tables
 * without further requests. endpoint and invoiceEndpoint build each request under the trimmed
 * origin, and requestAuth chooses the cookies every request carries.
 */
#include "providers/cursor/CursorProvider.h"

#include "model/ProviderError.h"
#include "model/URL.h"
#include "net/RequestAuth.h"
#include "providers/TaskGroup.h"
#include "providers/cursor/CursorCalendar.h"
#include "providers/cursor/CursorText.h"

#include <algorithm>

namespace tallyglass {
namespace {

// Falls back to the older gpt-4 request counts. A missing or non-positive allowance gives no
// window, so the division below never divides by zero.
std::optional<QuotaWindow> includedRequestsWindow(const std::optional<CursorUsage>& usage, std::optional<Date> reset) {
    if (!usage) return std::nullopt;
    const auto gpt4 = usage->models.find("gpt-4");
    if (gpt4 == usage->models.end()) return std::nullopt;
    const CursorUsage::ModelUsage& model = gpt4->second;
    if (!model.maxRequestUsage || *model.maxRequestUsage <= 0) return std::nullopt;

    const auto limit = static_cast<double>(*model.maxRequestUsage);
    QuotaWindow window;
    window.label = "Included requests";
    window.kind = WindowKind::cycle;
    window.unit = QuotaUnit::requests;
    if (model.numRequests) {
        const auto used = static_cast<double>(*model.numRequests);
        window.used = used;
        // Clamped so over-use shows a full bar: 550 requests of 500 gives 1.1, shown as 1.0, while
        // `used` keeps 550.
        window.usedFraction = std::clamp(used / limit, 0.0, 1.0);
    }
    window.limit = limit;
    window.resetsAt = reset;
    // The token count only adds detail text; it never feeds the fraction or the limit.
    if (model.numTokens && *model.numTokens > 0) {
        window.detail = QuotaWindow::compact(static_cast<double>(*model.numTokens)) + " tokens processed";
    }
    return window;
}

std::optional<QuotaWindow> usageBasedSpendWindow(const std::optional<CursorInvoice>& invoice,
                                                 const std::optional<CursorHardLimit>& hardLimit,
                                                 std::optional<Date> reset) {
    if (!invoice) return std::nullopt;
    const std::optional<double> total = invoice->totalUSD();
    // Without a total (no invoice, an item without cents, or an overflowing sum) there is no spend
    // window at all, even when a limit is known.
    if (!total) return std::nullopt;

    std::optional<double> limit;
    // A limit counts only when usage-based billing is not marked off. `!= true` also treats an
    // absent flag as allowed. The account-wide limit wins over the per-user one.
    if (hardLimit && hardLimit->noUsageBasedAllowed != true) {
        limit = hardLimit->hardLimit ? hardLimit->hardLimit : hardLimit->hardLimitPerUser;
    }
    QuotaWindow window;
    window.label = "Usage-based spend";
    window.kind = WindowKind::cycle;
    window.unit = QuotaUnit::usd;
    window.used = total;
    window.limit = limit;
    // A zero or absent limit leaves the fraction unset instead of dividing by zero; $30 spent
    // against a $20 limit gives 1.5, clamped to 1.0.
    if (limit && *limit > 0) window.usedFraction = std::clamp(*total / *limit, 0.0, 1.0);
    window.resetsAt = reset;
    // The note appears only when the limit request gave no record. A limit body that lacks both
    // numbers shows the spend with no limit and no note.
    if (!hardLimit) window.detail = "Spending limit unavailable";
    return window;
}

std::optional<std::string> planName(const std::optional<CursorUsageSummary>& summary,
                                    const std::optional<CursorStripe>& stripe) {
    // The subscription's word is preferred and gets its underscores turned into spaces, so
    // "pro_plus" gives "Pro Plus". The summary's word is only capitalized, so there "pro_plus"
    // stays "Pro_plus".
    if (stripe) {
        const std::optional<std::string>& word =
            stripe->membershipType ? stripe->membershipType : stripe->individualMembershipType;
        // A present membershipType, even an empty one, hides individualMembershipType. An empty
        // word then falls through to the summary rather than giving an empty plan.
        if (word && !word->empty()) {
            return CursorText::capitalized(CursorText::underscoresAsSpaces(*word));
        }
    }
    if (summary && summary->membershipType) return CursorText::capitalized(*summary->membershipType);
    return std::nullopt;
}

}  // namespace

CursorProvider::CursorProvider(std::shared_ptr<HTTPSession> session, std::string origin) : origin_(std::move(origin)) {
    while (!origin_.empty() && origin_.back() == '/') origin_.pop_back();
    http.session = std::move(session);
    http.provider = ProviderID::cursor;
    http.style.keys = DecodingStyle::Keys::asWritten;
    http.style.dates = DecodingStyle::Dates::flexibleISO8601;
    http.maxAttempts = 3;
}

Endpoint CursorProvider::endpoint(HTTPMethod method, std::string_view path, std::string captureName) const {
    Endpoint endpoint;
    endpoint.method = method;
    endpoint.url = origin_ + "/" + std::string(path);
    // The dashboard API answers only requests that look like they come from its own page.
    endpoint.headers["Origin"] = origin_;
    endpoint.headers["Referer"] = origin_ + "/dashboard";
    endpoint.captureName = std::move(captureName);
    return endpoint;
}

// A month the calendar cannot place falls back to month 1 of year 2000 rather than failing the
// request.
Endpoint CursorProvider::invoiceEndpoint(Date at) const {
    const auto month =
        CursorCalendar::monthOfYear(at, timeZoneID).value_or(CursorCalendar::MonthOfYear{.month = 1, .year = 2000});
    Endpoint invoice = endpoint(HTTPMethod::post, "api/dashboard/get-monthly-invoice", "monthly_invoice");
    invoice.headers["Content-Type"] = "application/json";
    // The JSON is built by hand from two integers. The month is 1-based, because monthOfYear has
    // already shifted ICU's 0-based count.
    invoice.body = "{\"month\":" + std::to_string(month.month) + ",\"year\":" + std::to_string(month.year) +
                   ",\"includeUsageEvents\":false}";
    return invoice;
}

RequestAuth CursorProvider::requestAuth(const SignInCredential& credential) const {
    // A stored session reuses its own cookie list as it is; every other source is sent as the
    // editor's token in a single cookie.
    if (credential.source.kind == SignInSourceKind::storedSession) {
        return RequestAuth::session(credential.cookies, credential.userAgent);
    }
    // The editor's sign-in is the dashboard's own session cookie, made for this origin's
    // host alone and held to it like any token.
    const std::optional<URL> url = URL::parse(origin_);
    Cookie cookie;
    cookie.name = std::string(sessionCookieName);
    cookie.value = credential.secret;
    // An origin that does not parse leaves the cookie's domain empty. The cookie is marked secure
    // only for an https origin, so an http origin such as a test's loopback server does not get a
    // secure-only cookie.
    cookie.domain = url ? url->host : std::string();
    cookie.secure = url && url->scheme == "https";
    return RequestAuth::session(std::make_shared<const std::vector<Cookie>>(std::vector<Cookie>{cookie}),
                                credential.userAgent, true);
}

ProviderSnapshot CursorProvider::fetchSnapshot(const SignInCredential& credential, std::stop_token stop) const {
    const RequestAuth auth = requestAuth(credential);
    // Fetched alone and first, because the usage child reads its `sub`. A failure here ends the
    // refresh before any child request starts.
    const CursorMe me = http.fetch<CursorMe>(endpoint(HTTPMethod::get, "api/auth/me", "auth_me"), auth, stop);

    // The children capture `me`, `auth` and `this` by reference. That depends on every child being
    // collected with get() below, before these locals go out of scope.
    TaskGroup group{stop};
    // Spawned with spawn and fetched as a non-optional record, unlike the other four, so its
    // errors reach the get() below.
    auto summary = group.spawn([&](std::stop_token s) {
        return http.fetch<CursorUsageSummary>(endpoint(HTTPMethod::get, "api/usage-summary", "usage_summary"), auth, s);
    });
    auto usage = group.spawnOptional([&](std::stop_token s) {
        Endpoint request = endpoint(HTTPMethod::get, "api/usage", "usage");
        request.query = {URLQueryItem{.name = "user", .value = me.sub}};
        return http.fetch<std::optional<CursorUsage>>(request, auth, s);
    });
    auto stripe = group.spawnOptional([&](std::stop_token s) {
        return http.fetch<std::optional<CursorStripe>>(endpoint(HTTPMethod::get, "api/auth/stripe", "auth_stripe"),
                                                       auth, s);
    });
    auto invoice = group.spawnOptional([&](std::stop_token s) {
        // The month is read when this child starts, as close to the request as possible.
        return http.fetch<std::optional<CursorInvoice>>(invoiceEndpoint(now()), auth, s);
    });
    auto hardLimit = group.spawnOptional([&](std::stop_token s) {
        Endpoint request = endpoint(HTTPMethod::post, "api/dashboard/get-hard-limit", "hard_limit");
        request.headers["Content-Type"] = "application/json";
        request.body = "{}";
        return http.fetch<std::optional<CursorHardLimit>>(request, auth, s);
    });

    // The four optional children are collected first and the summary last. Its error is therefore
    // examined only after the others have been collected.
    const std::optional<CursorUsage> usageRecord = usage.get();
    const std::optional<CursorStripe> stripeRecord = stripe.get();
    const std::optional<CursorInvoice> invoiceRecord = invoice.get();
    const std::optional<CursorHardLimit> hardLimitRecord = hardLimit.get();
    std::optional<CursorUsageSummary> summaryRecord;
    try {
        summaryRecord = summary.get();
    } catch (const ProviderError& error) {
        // An account without an individual usage summary still has the rest.
        if (error.kind() != ProviderError::Kind::notEntitled) throw;
    }
    // now() is read again here, so fetchedAt reflects the end of the refresh, not the moment the
    // invoice month was taken.
    return snapshot(me, summaryRecord, usageRecord, stripeRecord, invoiceRecord, hardLimitRecord, now(), timeZoneID);
}

ProviderSnapshot CursorProvider::snapshot(const CursorMe& me, const std::optional<CursorUsageSummary>& summary,
                                          const std::optional<CursorUsage>& usage,
                                          const std::optional<CursorStripe>& stripe,
                                          const std::optional<CursorInvoice>& invoice,
                                          const std::optional<CursorHardLimit>& hardLimit, Date fetchedAt,
                                          const std::optional<std::string>& timeZoneID) {
    ProviderSnapshot result;
    result.provider = ProviderID::cursor;

    // The cycle start prefers the summary and falls back to the older usage body's startOfMonth.
    result.cycleStart = summary ? summary->billingCycleStart : std::nullopt;
    if (!result.cycleStart && usage) result.cycleStart = usage->startOfMonth;
    result.cycleEnd = summary ? summary->billingCycleEnd : std::nullopt;
    // Without a reported end, the end is one calendar month after the start in the given zone. A
    // start at 09:00 on the 10th ends at 09:00 on the 10th of the next month.
    if (!result.cycleEnd && result.cycleStart) {
        result.cycleEnd = CursorCalendar::addingOneMonth(*result.cycleStart, timeZoneID);
    }

    if (summary) result.windows = summary->windows(result.cycleEnd);
    // The included-requests window is only a fallback. It is used when the summary is absent, its
    // plan is missing or not enabled, or it has no percent and is not unlimited.
    if (result.windows.empty()) {
        if (auto window = includedRequestsWindow(usage, result.cycleEnd)) {
            result.windows.push_back(std::move(*window));
        }
    }
    // The spend window is added in every case where it exists, after any included-usage window.
    if (auto window = usageBasedSpendWindow(invoice, hardLimit, result.cycleEnd)) {
        result.windows.push_back(std::move(*window));
    }

    result.plan = planName(summary, stripe);
    // The email is preferred over the name; with both absent the label stays empty.
    result.accountLabel = me.email ? me.email : me.name;
    result.fetchedAt = fetchedAt;

    if (stripe) result.notes = stripe->notes();
    // Compared with == true, so an absent flag adds no note.
    if (hardLimit && hardLimit->noUsageBasedAllowed == true) {
        result.notes.push_back("Usage-based billing off");
    }
    // These notes mark records that are absent, such as a summary dropped for notEntitled or an
    // optional child that gave nothing.
    if (!summary) result.notes.push_back("Included usage unavailable");
    if (!invoice) result.notes.push_back("Usage charges unavailable");

    // The summary's breakdown table comes before the invoice's charges table.
    std::vector<UsageSection> details = summary ? summary->sections() : std::vector<UsageSection>{};
    if (invoice) {
        for (UsageSection& section : invoice->sections()) details.push_back(std::move(section));
    }
    result.usageDetails = std::move(details);
    return result;
}

}  // namespace tallyglass
