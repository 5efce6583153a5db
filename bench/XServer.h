#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>

namespace tallyglass::bench {

// A private X server (Xvfb), ended with SIGTERM so that it removes its lock and socket.
class XServer {
public:
    explicit XServer(const std::string& screen = "1280x800x24");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Empty when none could be started.
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string display_;
};

}  // namespace tallyglass::bench
