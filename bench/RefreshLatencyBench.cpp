#include "RefreshLatencyBench.h"

#include "BenchFixture.h"

#include "support/LoopbackServer.h"

#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "auth/KeychainStore.h"
#include "auth/SignInCredential.h"
#include "model/ProviderError.h"
#include "net/HTTPSession.h"
#include "providers/claude/ClaudeProvider.h"
#include "providers/copilot/CopilotProvider.h"
#include "providers/cursor/CursorProvider.h"
#include "providers/openai/OpenAIProvider.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace tallyglass::bench {
namespace {

using test::LoopbackServer;
using test::Reply;

struct Route {
    std::string path;
    std::string fixture;
};

// One service's measurement: its routes, the round trips that cannot overlap, and how to
// build its adapter against the server's origin, sending through the given session.
struct Service {
    std::string name;
    std::vector<Route> routes;
    int sequentialRoundTrips = 1;
    std::function<std::unique_ptr<UsageProviderBox>(std::shared_ptr<HTTPSession> session, const std::string& origin)>
        adapter;
    // Runs before every refresh (the ChatGPT token cache must start cold).
    std::function<void(const UsageProviderBox& adapter)> beforeEach = [](const UsageProviderBox&) {};
    // Runs once before the server starts; a thrown text fails the row.
    std::function<void(const std::string& origin)> prepare = [](const std::string&) {};
};

// What the sign-in chain hands the adapter: the keyring's token for Copilot, the stored
// session (every cookie of the store, with its User-Agent) for the others.
SignInCredential storedCredential(ProviderID provider, const CookieStore& cookies) {
    if (provider == ProviderID::copilot) {
        return SignInCredential::storedToken(KeychainStore::read(std::string(KeychainStore::gitHubTokenKey)));
    }
    SignInCredential credential;
    credential.source.provider = provider;
    credential.cookies = cookies.sharedCookies();
    credential.userAgent = cookies.userAgent(provider);
    return credential;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

BenchRow measure(const Service& service, const RefreshLatencyOptions& options,
                 std::map<ProviderID, ProviderSnapshot>& snapshots) {
    BenchRow row;
    row.name = "refresh " + service.name;
    row.goal = options.goal;
    row.unit = "×";
    row.detail = "median of " + std::to_string(options.repeats) + ", " + std::to_string(service.sequentialRoundTrips) +
                 " round trip" + (service.sequentialRoundTrips == 1 ? "" : "s") + " of " +
                 std::to_string(options.delay.count()) + " ms";
    try {
        LoopbackServer server;
        for (const Route& route : service.routes) {
            server.reply(route.path, Reply{.status = 200,
                                           .body = fixture(route.fixture),
                                           .contentType = "application/json",
                                           .headers = {},
                                           .delay = options.delay,
                                           .neverAnswer = false,
                                           .streamedBytes = 0});
        }
        service.prepare(server.url());
        // Read after prepare, which may have written it.
        const CookieStore cookies(CookieStore::defaultCookiesFile(), nullptr);
        const std::unique_ptr<UsageProviderBox> adapter =
            service.adapter(std::make_shared<HTTPSession>(), server.url());

        std::vector<double> seconds;
        for (int run = 0; run <= options.repeats; ++run) {
            service.beforeEach(*adapter);
            const auto started = std::chrono::steady_clock::now();
            ProviderSnapshot snapshot = adapter->fetchSnapshot(storedCredential(adapter->id(), cookies), {});
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
            if (run > 0) seconds.push_back(took.count());  // the first one warms up
            snapshots[snapshot.provider] = std::move(snapshot);
        }
        const double ideal = std::chrono::duration<double>(options.delay).count() * service.sequentialRoundTrips;
        row.figure = median(seconds) / ideal;
    } catch (const std::exception& error) {
        row.failure = error.what();
    }
    return row;
}

std::vector<Service> services() {
    std::vector<Service> list;
    const auto add =
        [&list](
            std::string name, std::vector<Route> routes, int roundTrips,
            std::function<std::unique_ptr<UsageProviderBox>(std::shared_ptr<HTTPSession>, const std::string&)> adapter)
        -> Service& {
        Service service;
        service.name = std::move(name);
        service.routes = std::move(routes);
        service.sequentialRoundTrips = roundTrips;
        service.adapter = std::move(adapter);
        list.push_back(std::move(service));
        return list.back();
    };

    // The organization comes from the "lastActiveOrg" cookie, so the usage and its four
    // extras all start at once: one round trip. (The resets request shares the usage path.)
    const std::string org = "4f1c9c2e-bench";
    const std::string orgPath = "/api/organizations/" + org;
    add("Claude",
        {{orgPath + "/usage", "claude/usage-limits.json"},
         {"/api/organizations", "claude/organizations.json"},
         {orgPath + "/prepaid/credits", "claude/prepaid-credits.json"},
         {orgPath + "/overage_spend_limit", "claude/overage-spend-limit.json"}},
        1,
        [](std::shared_ptr<HTTPSession> session, const std::string& origin) {
            return std::make_unique<ClaudeProvider>(std::move(session), origin);
        })
        .prepare = [org](const std::string&) {
        Cookie cookie;
        cookie.domain = "127.0.0.1";
        cookie.path = "/";
        cookie.name = "lastActiveOrg";
        cookie.value = org;
        if (!CookiesFile::write(CookieStore::defaultCookiesFile(), {cookie})) {
            throw std::runtime_error("cannot write the organization cookie");
        }
    };

    // The token from the keyring, then one request.
    add("Copilot", {{"/copilot_internal/user", "copilot/user_business.json"}}, 1,
        [](std::shared_ptr<HTTPSession> session, const std::string& origin) {
            return std::make_unique<CopilotProvider>(std::move(session), origin);
        })
        .prepare = [](const std::string&) {
        // Only ever in the private keyring of the test session: never replace a
        // user's own token with a throwaway one.
        if (std::getenv("TALLYGLASS_TEST_SESSION") == nullptr) {
            throw std::runtime_error("needs a throwaway token: run inside scripts/test-session");
        }
        KeychainStore::save(std::string(KeychainStore::gitHubTokenKey), "ghp_benchThrowawayToken0000");
    };

    // The session's access token first (the cache starts cold every time), then the four
    // backend requests together.
    add("ChatGPT",
        {{"/api/auth/session", "openai/session.json"},
         {"/backend-api/me", "openai/me.json"},
         {"/backend-api/accounts/check/v4-2023-04-27", "openai/accounts_check.json"},
         {"/backend-api/wham/usage", "openai/wham_usage.json"},
         {"/backend-api/wham/usage/daily-token-usage-breakdown", "openai/daily_usage.json"}},
        2,
        [](std::shared_ptr<HTTPSession> session, const std::string& origin) {
            return std::make_unique<OpenAIProvider>(std::move(session), origin);
        })
        .beforeEach = [](const UsageProviderBox& adapter) { adapter.sessionCleared(); };

    // The account first (its id is a query item of the usage request), then the rest together.
    add("Cursor",
        {{"/api/auth/me", "cursor/me.json"},
         {"/api/usage-summary", "cursor/usage_summary.json"},
         {"/api/usage", "cursor/usage.json"},
         {"/api/auth/stripe", "cursor/stripe.json"},
         {"/api/dashboard/get-monthly-invoice", "cursor/invoice.json"},
         {"/api/dashboard/get-hard-limit", "cursor/hard_limit.json"}},
        2, [](std::shared_ptr<HTTPSession> session, const std::string& origin) {
            return std::make_unique<CursorProvider>(std::move(session), origin);
        });
    return list;
}

}  // namespace

std::vector<BenchRow> refreshLatencyRows(const RefreshLatencyOptions& options,
                                         std::map<ProviderID, ProviderSnapshot>& snapshots) {
    std::vector<BenchRow> rows;
    for (const Service& service : services()) rows.push_back(measure(service, options, snapshots));
    return rows;
}

}  // namespace tallyglass::bench
