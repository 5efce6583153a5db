#pragma once

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
}

namespace tallyglass::test {

// An HTTPS server on 127.0.0.1 whose certificate (for 127.0.0.1 and localhost) is made
// and signed by itself when the server starts, so no key is ever kept in the tree. No
// system trust store knows it: every client that checks certificates must refuse it.
// Any request that does get through is answered 200 with "{}".
class SelfSignedServer {
public:
    SelfSignedServer();
    ~SelfSignedServer();
    SelfSignedServer(const SelfSignedServer&) = delete;
    SelfSignedServer& operator=(const SelfSignedServer&) = delete;

    std::string url(const std::string& path = "") const;
    // Requests that completed the handshake and reached a handler.
    int requestsServed() const;

private:
    std::unique_ptr<httplib::SSLServer> server_;
    int port_ = 0;
    std::thread thread_;
    struct Counter;
    std::unique_ptr<Counter> counter_;
};

}  // namespace tallyglass::test
