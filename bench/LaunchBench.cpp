#include "LaunchBench.h"

#include "ChildProcess.h"
#include "ProcStats.h"
#include "ProgramHome.h"
#include "ProgramRuns.h"
#include "ProxyTrap.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace tallyglass::bench {
namespace {

using namespace std::chrono_literals;

constexpr int runs = 10;
constexpr auto sitting = 5s;
constexpr auto patience = 20s;
constexpr const char* firstPaint = "panel first painted";

struct Launched {
    double milliseconds = 0;
    double cpuMilliseconds = 0;  // the program's own CPU time up to the paint
    long residentKiB = 0;
    std::string ending;  // what was odd about its end, if anything
};

// One launch; with `sit`, it stays up for a while and its memory is read before it ends.
Launched launchOnce(const ProxyTrap& trap, bool sit) {
    ProgramHome home(true);
    ChildProcess::Launch launch;
    launch.program = ProgramRuns::binary();
    launch.environment = ProgramRuns::environment(home, trap);
    launch.environment["QT_LOGGING_RULES"] = "app.tallyglass.shell.debug=true";
    launch.err = ChildProcess::Output::pipe();
    ChildProcess program(launch);

    const auto painted = program.waitForLine(false, firstPaint, patience);
    if (!painted) {
        throw std::runtime_error("the panel was never painted (is a tray host on this bus?): " +
                                 ProgramRuns::tail(program.received(false)));
    }
    Launched result;
    result.milliseconds = std::chrono::duration<double, std::milli>(*painted - program.started()).count();
    result.cpuMilliseconds = ProcStats::cpuMilliseconds(program.pid()).value_or(0);
    if (sit) {
        program.drainFor(sitting);
        if (!program.running())
            throw std::runtime_error("it ended by itself: " + ProgramRuns::tail(program.received(false)));
        const auto resident = ProcStats::residentKiB(program.pid());
        if (!resident) throw std::runtime_error("its VmRSS cannot be read");
        result.residentKiB = *resident;
    }
    const ChildProcess::Ending ending = program.finish(true, 10s);
    if (ending.killed) {
        result.ending = "it ignored SIGTERM for 10 s and was killed";
    } else if (!WIFEXITED(ending.status) || WEXITSTATUS(ending.status) != 0) {
        result.ending = "it ended with status " + std::to_string(ending.status) + " on SIGTERM";
    }
    return result;
}

}  // namespace

std::vector<BenchRow> launchRows() {
    BenchRow paint;
    paint.name = "launch to first paint";
    paint.goal = 100;
    paint.unit = " ms";
    paint.detail = "median of " + std::to_string(runs) + ", warm snapshot cache, offscreen, no tray";
    BenchRow memory;
    memory.name = "launch resident memory";
    memory.goal = 60;
    memory.unit = " MB";
    memory.detail = "VmRSS after " + std::to_string(sitting.count()) + " s, no sign-in window opened";
    try {
        ProgramRuns::forgetStoredToken();
        ProxyTrap trap;
        std::vector<double> milliseconds;
        std::vector<double> cpu;
        std::string endings;
        for (int run = 0; run < runs; ++run) {
            const bool last = run + 1 == runs;
            const Launched launched = launchOnce(trap, last);
            milliseconds.push_back(launched.milliseconds);
            cpu.push_back(launched.cpuMilliseconds);
            if (last) memory.figure = static_cast<double>(launched.residentKiB) / 1024.0;
            if (!launched.ending.empty() && endings.empty()) endings = "; " + launched.ending;
        }
        paint.figure = ProgramRuns::median(milliseconds);
        // On a busy machine the wall time is mostly waiting for a core; the CPU time is not.
        char cpuText[64];
        std::snprintf(cpuText, sizeof cpuText, "; its CPU time to the paint %.0f ms (median)",
                      ProgramRuns::median(cpu));
        paint.detail += cpuText;
        memory.detail += endings;
        // The start-up refresh asks every web service even without a session (the answer
        // is what tells the user to sign in); the trap answers instead of the real services.
        // Requests still in flight when the program ended are counted too.
        const std::vector<std::string> refused = trap.requests();
        if (!refused.empty()) {
            paint.detail += "; the proxy trap stopped " + std::to_string(refused.size()) + " web requests over " +
                            std::to_string(runs) + " launches (" + ProgramRuns::describeRequests(refused) + ")";
        }
    } catch (const std::exception& error) {
        paint.failure = memory.failure = error.what();
    }
    return {paint, memory};
}

}  // namespace tallyglass::bench
