/*
 * Runs a loopback listener on one thread that records the first request line of each connection,
 * then either answers with a 403 and closes, or keeps the socket open without answering. The
 * constructor binds and starts the serving thread, requests() copies the log under the mutex, and
 * the destructor stops the loop and joins before it closes the held sockets and the listener.
 */
#include "ProxyTrap.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tallyglass::bench {
namespace {

// The first line of what the client sent, read for at most a second.
std::string requestLine(int client) {
    std::string text;
    // Gives up after 4096 bytes without a newline and keeps all that came.
    while (text.find('\n') == std::string::npos && text.size() < 4096) {
        pollfd fd{client, POLLIN, 0};
        if (::poll(&fd, 1, 1000) <= 0) break;
        char chunk[512];
        const ssize_t size = ::recv(client, chunk, sizeof chunk, 0);
        if (size <= 0) break;
        text.append(chunk, static_cast<std::size_t>(size));
    }
    text = text.substr(0, text.find('\n'));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text.empty() ? "(a connection that sent no request)" : text;
}

}  // namespace

ProxyTrap::ProxyTrap(Answer answer) : answer_(answer) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays zero from the value-initialization, so bind takes a free port, which
    // getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error("cannot listen on a loopback port for the proxy trap");
    }
    port_ = ntohs(address.sin_port);
    // Started last, once the port and the listener are ready for serve to use.
    thread_ = std::thread([this] { serve(); });
}

ProxyTrap::~ProxyTrap() {
    stopping_ = true;
    thread_.join();
    for (const int client : held_) ::close(client);
    ::close(listener_);
}

std::string ProxyTrap::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> ProxyTrap::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ProxyTrap::serve() {
    while (!stopping_) {
        pollfd fd{listener_, POLLIN, 0};
        // The 100 ms poll bounds how long the destructor's join waits after stopping_ is set.
        if (::poll(&fd, 1, 100) <= 0) continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Read before answering, so connections are handled one at a time.
        std::string line = requestLine(client);
        if (answer_ == Answer::hold) {
            held_.push_back(client);
        } else {
            // A proxy's refusal, so the client gives up at once instead of waiting.
            static constexpr char refusal[] =
                "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)::send(client, refusal, sizeof refusal - 1, MSG_NOSIGNAL);
            ::close(client);
        }
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(line));
    }
}

}  // namespace tallyglass::bench
