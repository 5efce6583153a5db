#pragma once

#include "ChildProcess.h"

#include <memory>
#include <string>

namespace tallyglass::bench {

class ProgramHome;

// weston's headless backend: a Wayland compositor without any screen, its socket in the
// run's runtime folder. Throws std::runtime_error when it is missing or does not start.
class WestonHeadless {
public:
    explicit WestonHeadless(const ProgramHome& home);
    ~WestonHeadless();
    WestonHeadless(const WestonHeadless&) = delete;
    WestonHeadless& operator=(const WestonHeadless&) = delete;

    // The WAYLAND_DISPLAY value.
    static constexpr const char* socketName = "wl-bench";

private:
    std::unique_ptr<ChildProcess> process_;
};

}  // namespace tallyglass::bench
