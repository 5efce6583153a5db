/*
 * Measures how long the program takes to exit after SIGTERM on a warm launch whose refreshes hang
 * on a proxy that never answers. Each run gets a fresh home and a fresh holding trap. It waits for
 * the panel to paint and the first refresh request to arrive, then times from the quit request to
 * the end of the process. The median of the runs becomes the row's figure.
 */
#include "QuitBench.h"

#include "ChildProcess.h"
#include "ProgramHome.h"
#include "ProgramRuns.h"
#include "ProxyTrap.h"

#include <sys/wait.h>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

namespace tallyglass::bench {
namespace {

using namespace std::chrono_literals;

constexpr int runs = 5;
constexpr auto patience = 20s;

double quitOnce(const ProxyTrap& trap) {
    ProgramHome home(true);
    ChildProcess::Launch launch;
    launch.program = ProgramRuns::binary();
    launch.environment = ProgramRuns::environment(home, trap);
    // Turns on the shell category's debug messages, which the wait for "panel first painted"
    // reads.
    launch.environment["QT_LOGGING_RULES"] = "app.tallyglass.shell.debug=true";
    launch.err = ChildProcess::Output::pipe();
    ChildProcess program(launch);
    if (!program.waitForLine(false, "panel first painted", patience)) {
        throw std::runtime_error("the panel was never painted: " + ProgramRuns::tail(program.received(false)));
    }
    // The refreshes have reached the proxy and wait for its answer.
    const std::size_t before = trap.requests().size();
    // Waits up to 100 times 50 ms (5 s) for one request beyond those seen before painting, then
    // 300 ms more for the rest to arrive.
    for (int wait = 0; wait < 100 && trap.requests().size() < before + 1; ++wait) program.drainFor(50ms);
    program.drainFor(300ms);

    const auto asked = ChildProcess::Clock::now();
    const ChildProcess::Ending ending = program.finish(true, 10s);
    // A kill after 10 s, or any end other than a normal exit with status 0, fails the row.
    if (ending.killed) throw std::runtime_error("it ignored SIGTERM for 10 s and was killed");
    if (!WIFEXITED(ending.status) || WEXITSTATUS(ending.status) != 0) {
        throw std::runtime_error("it ended with status " + std::to_string(ending.status) + ": " +
                                 ProgramRuns::tail(program.received(false)));
    }
    return std::chrono::duration<double, std::milli>(ending.at - asked).count();
}

}  // namespace

std::vector<BenchRow> quitRows() {
    BenchRow quit;
    quit.name = "quit with requests in flight";
    quit.goal = 300;
    quit.unit = " ms";
    quit.detail =
        "median of " + std::to_string(runs) + ", SIGTERM to exit, launch refreshes held by the proxy, offscreen";
    try {
        ProgramRuns::forgetStoredToken();
        std::vector<double> milliseconds;
        std::size_t held = 0;
        for (int run = 0; run < runs; ++run) {
            // A new trap for each run, so its request count belongs to that run alone and the sum
            // covers all runs.
            ProxyTrap trap(ProxyTrap::Answer::hold);
            milliseconds.push_back(quitOnce(trap));
            held += trap.requests().size();
        }
        quit.figure = ProgramRuns::median(milliseconds);
        quit.detail += "; " + std::to_string(held) + " requests held over " + std::to_string(runs) + " runs";
    } catch (const std::exception& error) {
        // Any failing run ends the loop; the figure is then not set and the row carries only the
        // message.
        quit.failure = error.what();
    }
    return {quit};
}

}  // namespace tallyglass::bench
