#pragma once

// A real HTTP server on 127.0.0.1 for tests of code that talks HTTP: it answers each
// path with configured replies (fixture bodies, statuses, headers, delays, endless
// bodies) and records every request it receives. Link PkgConfig::CPPHTTPLIB.
//
//     LoopbackServer server;
//     server.serveFixture("/api/usage", "claude/usage.json");
//     server.replySequence("/api/me", {{.status = 503}, {.status = 200, .body = "{}"}});
//     ... client requests server.url("/api/usage") ...
//     EXPECT_EQ(server.requests("/api/usage").at(0).header("Cookie"), "a=1");

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tallyglass::test {

struct Reply {
    int status = 200;
    std::string body{};
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers{};
    // Held this long before answering (cut short when the server stops).
    std::chrono::milliseconds delay{0};
    // Never answers: the request is held until the server stops.
    bool neverAnswer = false;
    // When non-zero, the body is this many bytes of "x" sent chunked (no
    // Content-Length), in place of `body`.
    std::size_t streamedBytes = 0;
};

struct RecordedRequest {
    std::string method;
    std::string path;
    // The request target as sent: path and query ("/api?x=1").
    std::string target;
    std::string body;
    httplib::Headers headers;  // names compare without regard to case

    std::optional<std::string> header(const std::string& name) const {
        const auto found = headers.find(name);
        if (found == headers.end()) return std::nullopt;
        return found->second;
    }
    std::size_t headerCount(const std::string& name) const { return headers.count(name); }
};

class LoopbackServer {
public:
    LoopbackServer() {
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            handle(request, response);
        };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        // One request per connection: an idle keep-alive connection would hold stop()
        // (and so every test's end) for the server's keep-alive timeout.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~LoopbackServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the path (and query) given.
    std::string url(std::string_view pathAndQuery = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
    }

    // Every request to `path` gets this reply.
    void reply(const std::string& path, Reply reply) { replySequence(path, {std::move(reply)}); }
    // Requests to `path` get these replies in turn; the last one repeats.
    void replySequence(const std::string& path, std::vector<Reply> replies) {
        std::lock_guard lock(mutex_);
        routes_[path] = Route{std::move(replies), 0};
    }
    // Answers `path` with a file of tests/fixtures.
    void serveFixture(const std::string& path, const std::string& fixture, int status = 200) {
#ifdef TALLYGLASS_FIXTURES
        std::ifstream file(std::string(TALLYGLASS_FIXTURES) + "/" + fixture, std::ios::binary);
        if (!file) throw std::runtime_error("missing fixture " + fixture);
        std::ostringstream text;
        text << file.rdbuf();
        reply(path, Reply{.status = status, .body = text.str()});
#else
        (void)path, (void)fixture, (void)status;
        throw std::runtime_error("TALLYGLASS_FIXTURES is not defined for this test target");
#endif
    }

    std::vector<RecordedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return recorded_;
    }
    // The largest number of requests the server was handling at one moment: how many a
    // client really had in flight together (give the replies a delay so that they overlap).
    int maxConcurrentRequests() const {
        std::lock_guard lock(mutex_);
        return maxInFlight_;
    }

    std::vector<RecordedRequest> requests(const std::string& path) const {
        std::vector<RecordedRequest> matching;
        for (RecordedRequest& request : requests()) {
            if (request.path == path) matching.push_back(std::move(request));
        }
        return matching;
    }

    // Waits until `count` requests to `path` have arrived (a client is now in that
    // transfer); false when the deadline passes first.
    bool waitForRequests(const std::string& path, std::size_t count,
                         std::chrono::milliseconds deadline = std::chrono::seconds(10)) const {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, deadline, [&] {
            return std::count_if(recorded_.begin(), recorded_.end(), [&](const RecordedRequest& request) {
                       return request.path == path;
                   }) >= std::ptrdiff_t(count);
        });
    }

private:
    struct Route {
        std::vector<Reply> replies;
        std::size_t next = 0;
    };

    // Counts a request as in flight for as long as its handler runs.
    struct InFlight {
        LoopbackServer& server;
        explicit InFlight(LoopbackServer& s) : server(s) {
            std::lock_guard lock(server.mutex_);
            server.maxInFlight_ = std::max(server.maxInFlight_, ++server.inFlight_);
        }
        ~InFlight() {
            std::lock_guard lock(server.mutex_);
            --server.inFlight_;
        }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;
    };

    void handle(const httplib::Request& request, httplib::Response& response) {
        const InFlight inFlight(*this);
        std::optional<Reply> reply;
        {
            std::lock_guard lock(mutex_);
            recorded_.push_back(
                RecordedRequest{request.method, request.path, request.target, request.body, request.headers});
            arrived_.notify_all();
            if (auto route = routes_.find(request.path); route != routes_.end()) {
                Route& r = route->second;
                reply = r.replies.at(std::min(r.next, r.replies.size() - 1));
                ++r.next;
            }
        }
        if (!reply) {
            response.status = 404;
            response.set_content("no reply configured for " + request.path, "text/plain");
            return;
        }
        if (reply->neverAnswer || reply->delay.count() > 0) {
            std::unique_lock lock(mutex_);
            const auto stopped = [this] { return stopping_; };
            if (reply->neverAnswer) {
                released_.wait(lock, stopped);
            } else {
                released_.wait_for(lock, reply->delay, stopped);
            }
        }
        response.status = reply->status;
        for (const auto& [name, value] : reply->headers) response.set_header(name, value);
        if (reply->streamedBytes > 0) {
            const std::size_t total = reply->streamedBytes;
            response.set_chunked_content_provider(
                reply->contentType, [total](std::size_t offset, httplib::DataSink& sink) {
                    static const std::string chunk(64 * 1024, 'x');
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    // A client that hangs up makes the write fail; stop producing then.
                    return sink.write(chunk.data(), std::min(chunk.size(), total - offset));
                });
        } else {
            response.set_content(reply->body, reply->contentType);
        }
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    mutable std::condition_variable arrived_;
    bool stopping_ = false;
    std::map<std::string, Route> routes_;
    std::vector<RecordedRequest> recorded_;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
};

// A loopback port on which nothing listens (bound once, then released).
inline int closedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace tallyglass::test
