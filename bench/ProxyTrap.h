#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tallyglass::bench {

// A loopback "proxy" that refuses every request and notes where it was headed. The
// programs the bench starts get it as their proxy (curl honours the usual variables), so
// a request that would have gone to a real service is stopped here, and counted.
class ProxyTrap {
public:
    enum class Answer {
        refuse,  // at once, so the client gives up
        hold,    // never: the request stays in flight until the client lets go
    };

    // Listens on a free loopback port; throws std::runtime_error when it cannot.
    explicit ProxyTrap(Answer answer = Answer::refuse);
    ~ProxyTrap();
    ProxyTrap(const ProxyTrap&) = delete;
    ProxyTrap& operator=(const ProxyTrap&) = delete;

    // "http://127.0.0.1:<port>"
    std::string url() const;
    // The request line of every request refused so far ("CONNECT claude.ai:443 HTTP/1.1").
    std::vector<std::string> requests() const;

private:
    void serve();

    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<int> held_;  // only the serving thread touches it
    std::thread thread_;
};

}  // namespace tallyglass::bench
