/*
 * Runs a private Xvfb on a display number found free at start-up and keeps it until destruction.
 * Each attempt launches Xvfb and waits for its socket. display() stays empty when Xvfb is not
 * found or every number fails.
 */
#include "XServer.h"

#include "ProgramRuns.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tallyglass::bench {

using namespace std::chrono_literals;

XServer::XServer(const std::string& screen) {
    const std::string program = ProgramRuns::findProgram("Xvfb");
    if (program.empty()) return;
    // The start is 160 plus the pid modulo 100 (pid 4321 gives 181), so parallel runs usually try
    // different numbers. A number whose lock file exists is skipped.
    for (int number = 160 + ::getpid() % 100; number < 400; ++number) {
        if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
        ChildProcess::Launch launch;
        launch.program = program;
        launch.arguments = {":" + std::to_string(number), "-screen", "0", screen, "-nolisten", "tcp"};
        process_ = std::make_unique<ChildProcess>(launch);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        // Waits up to 100 polls of 100 ms, about ten seconds, and stops early once the server
        // exits or its socket appears.
        for (int wait = 0; wait < 100 && process_->running() && !std::filesystem::exists(socket); ++wait) {
            std::this_thread::sleep_for(100ms);
        }
        if (process_->running() && std::filesystem::exists(socket)) {
            display_ = ":" + std::to_string(number);
            return;
        }
        // A failed attempt is ended and released before the next number, so process_ is null if
        // the loop runs out.
        process_->finish(true, 5s);
        process_.reset();
    }
}

XServer::~XServer() {
    if (process_) process_->finish(true, 5s);
}

}  // namespace tallyglass::bench
