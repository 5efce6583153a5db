#pragma once

// A TCP server on 127.0.0.1 that answers each connection with a scripted byte sequence,
// for the faults a well-behaved HTTP server never produces: a body cut off mid-way, one
// that drips, a reply that is not HTTP at all. Connections are served one at a time; the
// request head is read before the script runs.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace tallyglass::test {

class RawServer {
public:
    class Connection {
    public:
        // False once the client has hung up (or the write failed for another reason).
        bool send(std::string_view bytes) const {
            while (!bytes.empty()) {
                const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (sent <= 0) return false;
                bytes.remove_prefix(std::size_t(sent));
            }
            return true;
        }
        // Waits this long; false when the client hung up or the server is stopping first.
        bool pause(std::chrono::milliseconds duration) const {
            const auto end = std::chrono::steady_clock::now() + duration;
            while (!server_.stopping_ && std::chrono::steady_clock::now() < end) {
                pollfd watch{fd_, POLLRDHUP, 0};
                if (::poll(&watch, 1, 20) > 0) return false;
            }
            return !server_.stopping_;
        }

    private:
        friend class RawServer;
        Connection(int fd, const RawServer& server) : fd_(fd), server_(server) {}
        int fd_;
        const RawServer& server_;
    };
    using Script = std::function<void(const Connection&)>;

    explicit RawServer(Script script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on loopback");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~RawServer() {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }

    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::string url(std::string_view path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    int connections() const { return connections_; }

private:
    void serve() {
        while (!stopping_) {
            pollfd watch{listener_, POLLIN, 0};
            if (::poll(&watch, 1, 20) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++connections_;
            if (readRequestHead(fd)) script_(Connection(fd, *this));
            ::close(fd);
        }
    }

    bool readRequestHead(int fd) const {
        std::string head;
        char buffer[4096];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            if (stopping_ || std::chrono::steady_clock::now() > deadline) return false;
            pollfd watch{fd, POLLIN, 0};
            if (::poll(&watch, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            head.append(buffer, std::size_t(n));
        }
        return true;
    }

    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

}  // namespace tallyglass::test
