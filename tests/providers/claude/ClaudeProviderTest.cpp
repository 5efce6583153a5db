#include "providers/claude/ClaudeProvider.h"

#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "model/CancellationError.h"
#include "model/DateTexts.h"
#include "model/ProviderError.h"
#include "net/HTTPSession.h"
#include "support/LoopbackServer.h"
#include "support/ProviderErrorFrom.h"
#include "support/StoredSession.h"
#include "support/TestDataHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

namespace tallyglass {
namespace {

using test::LoopbackServer;
using test::Reply;
using namespace std::chrono_literals;

const std::string personalOrg = "5d1c7a0e-1f4b-4c55-9a63-0c2b8e1d4f10";
const std::string teamOrg = "9b8f2e44-3c71-4e0a-b5d2-7f6a1c9e2b38";
constexpr Date fixedNow = Date::fromTimeIntervalSince1970(1741953600);  // 2025-03-14T12:00:00Z

std::string fixture(const std::string& name) {
    std::ifstream file(std::string(TALLYGLASS_FIXTURES) + "/claude/" + name, std::ios::binary);
    if (!file) throw std::runtime_error("missing fixture " + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string orgPath(const std::string& org, const std::string& rest) {
    return "/api/organizations/" + org + "/" + rest;
}

std::vector<std::string> labels(const std::vector<QuotaWindow>& windows) {
    std::vector<std::string> result;
    for (const QuotaWindow& w : windows) result.push_back(w.label);
    return result;
}

std::vector<std::string> titles(const std::vector<UsageSection>& sections) {
    std::vector<std::string> result;
    for (const UsageSection& s : sections) result.push_back(s.title);
    return result;
}

using test::providerErrorFrom;

class ClaudeProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::testDataHome();
        DateTexts::setOverrides({"en_US", "UTC"});
    }

    void SetUp() override { signIn(std::nullopt); }

    // The cookie storage as the sign-in helper leaves it: a session cookie, and the
    // last-used organization when given.
    void signIn(const std::optional<std::string>& lastActiveOrg) {
        const auto cookie = [](std::string name, std::string value) {
            return Cookie{.name = std::move(name),
                          .value = std::move(value),
                          .domain = "127.0.0.1",
                          .path = "/",
                          .secure = false,
                          .httpOnly = true,
                          .expires = std::nullopt};
        };
        std::vector<Cookie> cookies{cookie("sessionKey", "sk-ant-test")};
        if (lastActiveOrg) cookies.push_back(cookie("lastActiveOrg", *lastActiveOrg));
        ASSERT_TRUE(CookiesFile::write(cookiesFile, cookies));
        store.reload();
    }

    ClaudeProvider provider() {
        ClaudeProvider p{std::make_shared<HTTPSession>(), server.url(), server.url()};
        p.http.wait = [](double, std::stop_token) {};
        p.now = [] { return fixedNow; };
        return p;
    }

    void serve(const std::string& path, const std::string& name, std::chrono::milliseconds delay = 0ms) {
        server.reply(path, Reply{.status = 200, .body = fixture(name), .delay = delay});
    }

    // Every endpoint of one organization answers. The resets request shares the usage path
    // (only its query differs), so one body serves both, as the service's own does.
    void serveOrganization(const std::string& org, const std::string& usage = "usage-limits.json",
                           std::chrono::milliseconds delay = 0ms) {
        serve("/api/organizations", "organizations.json", delay);
        serve(orgPath(org, "usage"), usage, delay);
        serve(orgPath(org, "prepaid/credits"), "prepaid-credits.json", delay);
        serve(orgPath(org, "overage_spend_limit"), "overage-spend-limit.json", delay);
    }

    LoopbackServer server;
    const std::filesystem::path cookiesFile = test::testDataHome() / "claude-adapter" / "cookies.txt";
    CookieStore store{cookiesFile, nullptr};
};

TEST_F(ClaudeProviderTest, RefreshWithTheLastActiveOrganizationCookie) {
    signIn(teamOrg);
    serveOrganization(teamOrg);

    const ProviderSnapshot snapshot = provider().fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {});

    // The cookie decides: the list is fetched only once, for the plan, and its second
    // organization (the cookie's) supplies plan, account and chips.
    EXPECT_EQ(server.requests("/api/organizations").size(), 1u);
    EXPECT_EQ(snapshot.provider, ProviderID::claude);
    EXPECT_EQ(snapshot.plan, "Max 5×");
    EXPECT_EQ(snapshot.accountLabel, "ada@example.com");
    ASSERT_EQ(snapshot.capabilities.size(), 3u);
    EXPECT_EQ(snapshot.capabilities[1], (ProviderCapability{"Max", "crown", true}));
    EXPECT_FALSE(snapshot.cycleStart);
    EXPECT_FALSE(snapshot.cycleEnd);
    EXPECT_EQ(snapshot.fetchedAt, fixedNow);

    // Limits win over the older "five_hour" key; the entry without a percentage is
    // skipped; the session comes first; the spend-limit endpoint answered, so there is
    // no spend window.
    EXPECT_EQ(labels(snapshot.windows),
              (std::vector<std::string>{"Current session", "Weekly — all models", "Weekly — Opus"}));
    const QuotaWindow& session = snapshot.windows[0];
    EXPECT_EQ(session.kind, WindowKind::subcycle);
    EXPECT_DOUBLE_EQ(*session.usedFraction, 0.825);
    EXPECT_EQ(session.severity, QuotaSeverity::warning);
    EXPECT_TRUE(session.isActive);
    EXPECT_EQ(session.resetsAt, Date::fromTimeIntervalSince1970(1741957200));
    EXPECT_EQ(snapshot.windows[2].detail, "Model-specific allowance for Opus");

    EXPECT_EQ(snapshot.notes, std::vector<std::string>{"Usage credits on"});
    ASSERT_TRUE(snapshot.usageDetails);
    EXPECT_EQ(titles(*snapshot.usageDetails), (std::vector<std::string>{"Usage credits", "Cloud session credits",
                                                                        "Usage limit resets", "This week by product"}));
    EXPECT_EQ(snapshot.usageDetails->at(2).rows.at(0).detail, "Expires Mar 31, 2025");
}

TEST_F(ClaudeProviderTest, EveryRequestIsAnAuthenticatedGETWithTheUsageReferer) {
    signIn(teamOrg);
    serveOrganization(teamOrg);
    provider().fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {});

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& request : requests) {
        SCOPED_TRACE(request.target);
        EXPECT_EQ(request.method, "GET");
        EXPECT_TRUE(request.body.empty());
        EXPECT_EQ(request.header("Referer"), server.url("/settings/usage"));
        EXPECT_EQ(request.header("Cookie"), "sessionKey=sk-ant-test; lastActiveOrg=" + teamOrg);
    }
    std::multiset<std::string> targets;
    for (const auto& request : requests) targets.insert(request.target);
    EXPECT_EQ(targets, (std::multiset<std::string>{
                           "/api/organizations",
                           orgPath(teamOrg, "usage"),
                           orgPath(teamOrg, "usage?cedar_ember=1&skip_spend=1"),
                           orgPath(teamOrg, "prepaid/credits"),
                           orgPath(teamOrg, "overage_spend_limit"),
                       }));
}

TEST_F(ClaudeProviderTest, TheFiveRequestsRunAtTheSameTime) {
    signIn(teamOrg);
    // Long enough that all five are in flight together even on a slow or instrumented
    // build (ThreadSanitizer), where starting a request takes far longer than usual.
    serveOrganization(teamOrg, "usage-limits.json", 600ms);
    provider().fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {});
    EXPECT_GE(server.maxConcurrentRequests(), 5);
}

TEST_F(ClaudeProviderTest, WithoutTheCookieTheFirstOrganizationIsRead) {
    serveOrganization(personalOrg);

    const ProviderSnapshot snapshot = provider().fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {});

    // Once to resolve, once more for the plan.
    EXPECT_EQ(server.requests("/api/organizations").size(), 2u);
    EXPECT_EQ(server.requests(orgPath(personalOrg, "usage")).size(), 2u);
    EXPECT_EQ(snapshot.plan, "Pro");
    EXPECT_EQ(snapshot.accountLabel, "Personal");
}

TEST_F(ClaudeProviderTest, ACookieNamingNoListedOrganizationShowsTheFirstOne) {
    signIn("org-from-another-account");
    serveOrganization("org-from-another-account");

    const ProviderSnapshot snapshot = provider().fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {});

    EXPECT_EQ(snapshot.plan, "Pro");
    EXPECT_EQ(snapshot.accountLabel, "Personal");
    EXPECT_EQ(snapshot.capabilities.size(), 2u);
}

TEST_F(ClaudeProviderTest, AFirstOrganizationWithoutUUIDEndsTheRefresh) {
    serve("/api/organizations", "organizations-first-without-uuid.json");

    const ProviderError error =
        providerErrorFrom([&] { provider().fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {}); });

    EXPECT_EQ(error, ProviderError::parseFailed("No Claude organization found for this account."));
    EXPECT_EQ(server.requests().size(), 1u);  // the second organization is not tried
}

TEST_F(ClaudeProviderTest, AnEmptyOrganizationListEndsTheRefresh) {
    server.reply("/api/organizations", Reply{.status = 200, .body = "[]"});
    EXPECT_EQ(providerErrorFrom([&] {
                  provider().fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {});
              }).errorDescription(),
              "No Claude organization found for this account.");
}

TEST_F(ClaudeProviderTest, FailingExtrasBecomeNotesAndTheSpendWindowReturns) {
    signIn(teamOrg);
    server.reply("/api/organizations", Reply{.status = 502});
    serve(orgPath(teamOrg, "usage"), "usage-bad-grant.json");  // resets body lacks a label
    server.reply(orgPath(teamOrg, "prepaid/credits"), Reply{.status = 500});
    server.reply(orgPath(teamOrg, "overage_spend_limit"), Reply{.status = 404});

    const ProviderSnapshot snapshot = provider().fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {});

    EXPECT_EQ(snapshot.notes, (std::vector<std::string>{"Usage credits on", "Credit balance unavailable",
                                                        "Monthly spend unavailable", "Usage resets unavailable"}));
    // Without the spend-limit endpoint the usage body's spend shows as a window.
    EXPECT_EQ(labels(snapshot.windows),
              (std::vector<std::string>{"Current session", "Weekly — all models", "Extra usage credits"}));
    const QuotaWindow& spend = snapshot.windows[2];
    EXPECT_EQ(spend.unit, QuotaUnit::usd);
    EXPECT_EQ(spend.used, 12.5);
    EXPECT_EQ(spend.limit, 50);
    EXPECT_EQ(spend.usedFraction, 0.25);
    // Without the organization list there is no plan, account or chip.
    EXPECT_FALSE(snapshot.plan);
    EXPECT_FALSE(snapshot.accountLabel);
    EXPECT_TRUE(snapshot.capabilities.empty());
    // Only the switch from the usage body is left to show.
    ASSERT_TRUE(snapshot.usageDetails);
    ASSERT_EQ(snapshot.usageDetails->size(), 1u);
    EXPECT_EQ(snapshot.usageDetails->at(0).rows,
              (std::vector<UsageStat>{{"Usage credits", "On", std::nullopt, std::nullopt}}));
    // The server errors were retried (3 attempts each), the 404 was not.
    EXPECT_EQ(server.requests(orgPath(teamOrg, "prepaid/credits")).size(), 3u);
    EXPECT_EQ(server.requests(orgPath(teamOrg, "overage_spend_limit")).size(), 1u);
}

TEST_F(ClaudeProviderTest, TheOlderUsageShapeIsRead) {
    signIn(teamOrg);
    serveOrganization(teamOrg, "usage-legacy.json");

    const ProviderSnapshot snapshot = provider().fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {});

    EXPECT_EQ(labels(snapshot.windows), (std::vector<std::string>{"Session (5h)", "Weekly — all models"}));
    EXPECT_EQ(snapshot.windows[0].kind, WindowKind::subcycle);
    EXPECT_EQ(snapshot.windows[0].used, 17.5);
    EXPECT_EQ(snapshot.windows[0].limit, 100);
    // The resets request got the same body: a record without grants, which is no failure.
    EXPECT_EQ(snapshot.notes, std::vector<std::string>{"Usage credits off"});
}

TEST_F(ClaudeProviderTest, UnusableUsageBodiesFailAsAFormatChange) {
    for (const std::string& body : {fixture("usage-bad-date.json"), std::string(R"({"seven_day_breakdown":
                                       {"rows": []}})")}) {
        SCOPED_TRACE(body);
        signIn(teamOrg);
        serveOrganization(teamOrg);
        server.reply(orgPath(teamOrg, "usage"), Reply{.status = 200, .body = body});
        EXPECT_EQ(
            providerErrorFrom([&] { provider().fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {}); }),
            ProviderError::parseFailed("Claude response format changed (organizations_usage)."));
    }
}

TEST_F(ClaudeProviderTest, AnUnauthorisedUsageRequestFailsTheRefreshAndStopsTheOthers) {
    signIn(teamOrg);
    server.reply("/api/organizations", Reply{.neverAnswer = true});
    server.reply(orgPath(teamOrg, "usage"), Reply{.status = 401});
    server.reply(orgPath(teamOrg, "prepaid/credits"), Reply{.neverAnswer = true});
    server.reply(orgPath(teamOrg, "overage_spend_limit"), Reply{.neverAnswer = true});

    // The extras never answer: the call can only return because they were stopped.
    const ProviderError error =
        providerErrorFrom([&] { provider().fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {}); });

    EXPECT_EQ(error, ProviderError::authRequired("Session expired — click Connect to sign in again."));
    EXPECT_TRUE(error.isAuthRequired());
}

TEST_F(ClaudeProviderTest, StoppingTheRefreshStopsEveryChild) {
    signIn(teamOrg);
    for (const std::string& path : {std::string("/api/organizations"), orgPath(teamOrg, "usage"),
                                    orgPath(teamOrg, "prepaid/credits"), orgPath(teamOrg, "overage_spend_limit")}) {
        server.reply(path, Reply{.neverAnswer = true});
    }
    const ClaudeProvider claude = provider();
    std::stop_source stop;
    auto refresh = std::async(std::launch::async, [&] {
        return claude.fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), stop.get_token());
    });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (server.requests().size() < 5 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    // Stopped either way, so a refresh that never sent its requests cannot hang the test.
    stop.request_stop();
    EXPECT_GE(server.requests().size(), 5u);

    EXPECT_THROW(refresh.get(), CancellationError);
}

// An organization identifier from the cookie stays one path segment, whatever it holds.
TEST_F(ClaudeProviderTest, TheOrganizationIdentifierCannotLeaveItsPathSegment) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"../x", "/api/organizations/..%2Fx/usage"},           {"..", "/api/organizations/%2E%2E/usage"},
        {"a/b?c=1", "/api/organizations/a%2Fb%3Fc%3D1/usage"}, {"org#top", "/api/organizations/org%23top/usage"},
        {"org%2F", "/api/organizations/org%252F/usage"},
    };
    for (const auto& [identifier, usageTarget] : cases) {
        SCOPED_TRACE(identifier);
        LoopbackServer isolated;
        signIn(identifier);
        ClaudeProvider claude{std::make_shared<HTTPSession>(), isolated.url(), isolated.url()};
        claude.http.wait = [](double, std::stop_token) {};
        EXPECT_THROW(claude.fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {}),
                     ProviderError);  // nothing is served

        // The usage request (mandatory, so always sent) and whichever extras went out
        // before its failure stopped them all used the encoded segment.
        const std::string segment = usageTarget.substr(0, usageTarget.size() - std::string("/usage").size());
        const std::set<std::string> allowed{usageTarget, usageTarget + "?cedar_ember=1&skip_spend=1",
                                            segment + "/prepaid/credits", segment + "/overage_spend_limit"};
        bool usageSent = false;
        for (const auto& request : isolated.requests()) {
            if (request.target == "/api/organizations") continue;
            EXPECT_TRUE(allowed.contains(request.target)) << request.target;
            usageSent = usageSent || request.target == usageTarget;
        }
        EXPECT_TRUE(usageSent);
    }
}

TEST_F(ClaudeProviderTest, ConcurrentRefreshesOfOneProviderAgree) {
    signIn(teamOrg);
    serveOrganization(teamOrg);
    const ClaudeProvider claude = provider();
    auto first = std::async(std::launch::async,
                            [&] { return claude.fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {}); });
    auto second = std::async(
        std::launch::async, [&] { return claude.fetchSnapshot(test::storedSessionOf(ProviderID::claude, store), {}); });
    EXPECT_EQ(first.get(), second.get());
}

}  // namespace
}  // namespace tallyglass
