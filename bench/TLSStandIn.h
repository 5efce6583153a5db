#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace tallyglass::bench {

// The four services as a program meets them over real TLS, without leaving the machine:
// an HTTPS server on loopback that answers every service's routes with the recorded-style
// fixtures, under a certificate for the services' own host names signed by a certificate
// authority made when it starts, and a proxy that tunnels each CONNECT to that server.
// A program given `proxyURL()` as its proxy and `caBundle()` in place of the system's
// bundle (the system's roots plus that authority, so it parses what a real run parses)
// verifies and speaks TLS exactly as it would with the services.
class TLSStandIn {
public:
    // `folder` keeps the bundle; throws std::runtime_error when anything cannot be set up.
    explicit TLSStandIn(const std::filesystem::path& folder);
    ~TLSStandIn();
    TLSStandIn(const TLSStandIn&) = delete;
    TLSStandIn& operator=(const TLSStandIn&) = delete;

    std::string proxyURL() const;
    const std::filesystem::path& caBundle() const { return bundle_; }
    // Requests answered so far, and those to a path without a fixture.
    int served() const { return served_; }
    int unknown() const { return unknown_; }

private:
    void tunnel();
    static void relay(int client, int port);

    std::filesystem::path bundle_;
    std::map<std::string, std::string> bodies_;
    std::unique_ptr<httplib::SSLServer> server_;
    int serverPort_ = 0;
    std::thread serverThread_;
    int listener_ = -1;
    int proxyPort_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread proxyThread_;
    std::atomic<int> served_{0};
    std::atomic<int> unknown_{0};
};

}  // namespace tallyglass::bench
