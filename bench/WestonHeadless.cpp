#include "WestonHeadless.h"

#include "ProgramHome.h"
#include "ProgramRuns.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace tallyglass::bench {

using namespace std::chrono_literals;

WestonHeadless::WestonHeadless(const ProgramHome& home) {
    const std::string program = ProgramRuns::findProgram("weston");
    if (program.empty()) throw std::runtime_error("weston is not installed (scripts/bootstrap bench)");
    ChildProcess::Launch launch;
    launch.program = program;
    launch.arguments = {"--backend=headless-backend.so", std::string("--socket=") + socketName, "--width=1600",
                        "--height=1000", "--idle-time=0"};
    launch.environment = {{"XDG_RUNTIME_DIR", (home.root() / "run").string()},
                          {"DISPLAY", ""},
                          {"WAYLAND_DISPLAY", ""},
                          {"HOME", (home.root() / "home").string()}};
    process_ = std::make_unique<ChildProcess>(launch);
    const std::filesystem::path socket = home.root() / "run" / socketName;
    for (int wait = 0; wait < 100 && process_->running(); ++wait) {
        if (std::filesystem::exists(socket)) return;
        std::this_thread::sleep_for(100ms);
    }
    throw std::runtime_error("weston's headless backend did not start");
}

WestonHeadless::~WestonHeadless() {
    if (process_) process_->finish(true, 5s);
}

}  // namespace tallyglass::bench
