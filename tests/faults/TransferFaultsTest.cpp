// Transfers that go wrong on the wire. Each fault must end as one network failure that
// says plainly what happened and keeps curl's own explanation as its detail, retried only when a later attempt could
// succeed, within the transfer limits; and a refresh that meets it must keep the last good figures on screen beside the
// error.

#include "RawServer.h"
#include "SelfSignedServer.h"

#include "app/AppModel.h"
#include "app/ModelTestKit.h"
#include "app/store/SettingsStore.h"
#include "app/store/SnapshotCache.h"
#include "auth/CookieStore.h"
#include "model/ProviderError.h"
#include "net/HTTPClient.h"
#include "net/HTTPSession.h"
#include "providers/cursor/CursorProvider.h"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tallyglass {
namespace {

using namespace std::chrono_literals;
using test::RawServer;

constexpr std::size_t cap = std::size_t{8} * 1024 * 1024;
constexpr const char* mePath = "/api/auth/me";

// Short limits, so the drip and the timeouts end in about a second; the body cap stays
// the program's own.
TransferLimits shortLimits() {
    TransferLimits limits;
    limits.connectTimeout = 2000ms;
    limits.idleTimeout = 1s;
    limits.totalTimeout = 10'000ms;
    return limits;
}

// Runs the model's queued results until `done` holds; false after a minute (three
// attempts of the slowest fault take a few seconds).
bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string head(std::string_view extra) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n" + std::string(extra) + "\r\n";
}

struct Fault {
    const char* name;
    // Starts the faulty peer; returns what keeps it alive and sets the origin to use.
    std::function<std::any(std::string& origin)> start;
    const char* text;  // part of curl's text, kept as the failure's detail
    const char* said;  // what the card says
    int attempts;      // 1 when the failure is final
};

std::any rawServer(std::string& origin, RawServer::Script script) {
    auto server = std::make_shared<RawServer>(std::move(script));
    origin = server->url();
    return server;
}

const Fault faults[] = {
    {"a body cut off mid-way",
     [](std::string& origin) {
         return rawServer(
             origin, [](const RawServer::Connection& c) { c.send(head("Content-Length: 100\r\n") + "{\"email\":"); });
     },
     "transfer closed with 91 bytes remaining to read", "Can't reach 127.0.0.1 \u2014 check your connection.", 3},
    {"a chunked body cut off mid-way",
     [](std::string& origin) {
         return rawServer(origin, [](const RawServer::Connection& c) {
             c.send(head("Transfer-Encoding: chunked\r\n") + "9\r\n{\"email\":\r\n");
         });
     },
     "transfer closed with outstanding read data remaining", "Can't reach 127.0.0.1 \u2014 check your connection.", 3},
    {"a body that drips slower than the idle limit",
     [](std::string& origin) {
         return rawServer(origin, [](const RawServer::Connection& c) {
             if (!c.send(head("Content-Length: 40\r\n"))) return;
             for (int i = 0; i < 40 && c.send("{") && c.pause(2500ms); ++i) {
             }
         });
     },
     "Operation too slow", "127.0.0.1 took too long to answer.", 3},
    {"a declared body one byte over the cap",
     [](std::string& origin) {
         return rawServer(origin, [](const RawServer::Connection& c) {
             c.send(head("Content-Length: " + std::to_string(cap + 1) + "\r\n") + std::string(cap + 1, ' '));
         });
     },
     "The response was larger than 8 MiB.", "The response was larger than 8 MiB.", 1},
    {"an undeclared body one byte over the cap",
     [](std::string& origin) {
         return rawServer(origin, [](const RawServer::Connection& c) { c.send(head("") + std::string(cap + 1, ' ')); });
     },
     "The response was larger than 8 MiB.", "The response was larger than 8 MiB.", 1},
    {"a certificate no one vouches for",
     [](std::string& origin) {
         auto server = std::make_shared<test::SelfSignedServer>();
         origin = server->url();
         return std::any(server);
     },
     "SSL certificate problem", "The secure connection to 127.0.0.1 failed.", 1},
    {"a name that does not resolve",
     [](std::string& origin) {
         origin = "http://usage.invalid";
         return std::any();
     },
     "Could not resolve host: usage.invalid", "Can't reach usage.invalid \u2014 check your connection.", 3},
    {"a response header of 200 KB",
     [](std::string& origin) {
         return rawServer(origin, [](const RawServer::Connection& c) {
             c.send(head("X-Padding: " + std::string(200 * 1024, 'p') + "\r\n") + "{}");
         });
     },
     "", "The response was too large.", 1},
    {"a peer that does not speak HTTP",
     [](std::string& origin) {
         return rawServer(origin, [](const RawServer::Connection& c) {
             c.send("SSH-2.0-OpenSSH_9.2p1 Debian-2\r\nProtocol mismatch.\r\n");
         });
     },
     "HTTP/0.9", "The connection to 127.0.0.1 failed.", 1},
};

class TransferFaultsTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    SettingsStore settings{folder.path() / "settings.json"};
    CookieStore cookies{folder.path() / "cookies.txt", nullptr};
};

TEST_F(TransferFaultsTest, EachFaultEndsAsOneNetworkFailureWithCurlsText) {
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        std::string origin;
        const std::any peer = fault.start(origin);

        HTTPClient client;
        client.session = std::make_shared<HTTPSession>();
        client.cookies = &cookies;
        client.provider = ProviderID::cursor;
        client.maxAttempts = 3;
        client.limits = shortLimits();
        std::atomic<int> pauses = 0;
        client.wait = [&](double, std::stop_token) { ++pauses; };

        Endpoint endpoint;
        endpoint.url = origin + mePath;
        endpoint.captureName = "auth_me";
        const auto started = std::chrono::steady_clock::now();
        try {
            (void)client.fetchData(endpoint, RequestAuth::cookies());
            ADD_FAILURE() << "the fetch succeeded";
        } catch (const ProviderError& error) {
            EXPECT_EQ(error.kind(), ProviderError::Kind::network);
            EXPECT_EQ(error.errorDescription(), fault.said);
            EXPECT_NE(error.detail().find(fault.text), std::string::npos) << error.detail();
        }
        EXPECT_EQ(pauses + 1, fault.attempts);
        // Not a speed figure: a fault that the limits miss would hang here far longer.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3 * 10s);
    }
}

TEST_F(TransferFaultsTest, TheExactCapStillArrivesWhole) {
    RawServer server([](const RawServer::Connection& c) {
        c.send(head("Content-Length: " + std::to_string(cap) + "\r\n") + std::string(cap, ' '));
    });
    HTTPClient client;
    client.session = std::make_shared<HTTPSession>();
    client.cookies = &cookies;
    client.limits = shortLimits();
    // Eight megabytes through a sanitizer build on a busy machine can pause longer than
    // the short stall limit; the stall is not what this test is about.
    client.limits.idleTimeout = 10s;
    Endpoint endpoint;
    endpoint.url = server.url(mePath);
    EXPECT_EQ(client.fetchData(endpoint, RequestAuth::cookies()).size(), cap);
}

TEST_F(TransferFaultsTest, ARefreshThatMeetsAFaultKeepsThePreviousSnapshotBesideTheError) {
    const ProviderSnapshot previous = test::snapshotOf(ProviderID::cursor, 0.4, Date{699'990'000});
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        SnapshotCache::save(settings, ProviderID::cursor, previous);
        std::string origin;
        const std::any peer = fault.start(origin);

        auto adapter = std::make_shared<CursorProvider>(std::make_shared<HTTPSession>(), origin);
        adapter->http.limits = shortLimits();
        adapter->http.wait = [](double, std::stop_token) {};
        AppModel::AccountStores stores;
        stores.findSignIns = test::signedInEverywhere();
        AppModel model(std::nullopt, settings, cookies, ProviderTable{{ProviderID::cursor, adapter}},
                       std::make_shared<test::ManualClock>(), stores);
        ASSERT_EQ(model.status(ProviderID::cursor).snapshot, previous);

        bool done = false;
        model.refresh(ProviderID::cursor, [&] { done = true; });
        ASSERT_TRUE(pumpUntil([&] { return done; }));

        const ProviderStatus& status = model.status(ProviderID::cursor);
        EXPECT_EQ(status.snapshot, previous);
        ASSERT_TRUE(status.error);
        EXPECT_EQ(*status.error, fault.said);
        ASSERT_TRUE(status.errorDetail);
        EXPECT_NE(status.errorDetail->find(fault.text), std::string::npos) << *status.errorDetail;
        EXPECT_FALSE(status.errorIsAuth);
        EXPECT_FALSE(status.isLoading);
        EXPECT_EQ(SnapshotCache::load(settings, ProviderID::cursor), previous);
    }
}

// A one-shot refresh from a script has one deadline for everything it sends: a server
// that never answers, or trickles two bytes a second (under every per-transfer limit),
// ends there — not after three attempts of 45 seconds each.
TEST_F(TransferFaultsTest, ARunWithADeadlineEndsThereWhateverTheServerDoes) {
    const struct {
        const char* name;
        RawServer::Script script;
    } cases[] = {
        {"never answers", [](const RawServer::Connection& c) { c.pause(60s); }},
        {"trickles two bytes a second",
         [](const RawServer::Connection& c) {
             if (!c.send(head("Content-Length: 1000\r\n"))) return;
             for (int i = 0; i < 1000 && c.send("{") && c.pause(500ms); ++i) {
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.script);
        const auto started = std::chrono::steady_clock::now();
        // The program's own transfer limits and retry waits; only the deadline is short.
        auto adapter = std::make_shared<CursorProvider>(std::make_shared<HTTPSession>(started + 2s), server.url());
        AppModel::AccountStores stores;
        stores.findSignIns = test::signedInEverywhere();
        AppModel model(std::nullopt, settings, cookies, ProviderTable{{ProviderID::cursor, adapter}},
                       std::make_shared<test::ManualClock>(), stores);
        model.setOneShot(true);

        bool done = false;
        model.refresh(ProviderID::cursor, [&] { done = true; });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        const auto took = std::chrono::steady_clock::now() - started;

        const ProviderStatus& status = model.status(ProviderID::cursor);
        ASSERT_TRUE(status.error);
        EXPECT_EQ(*status.error, "127.0.0.1 took too long to answer.");
        // Far below one attempt's own limit (45 s), let alone three.
        EXPECT_LT(took, 15s);
    }
}

}  // namespace
}  // namespace tallyglass
