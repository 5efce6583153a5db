#include "IdleBench.h"

#include "ChildProcess.h"
#include "ProcStats.h"
#include "ProgramHome.h"
#include "ProgramRuns.h"
#include "ProxyTrap.h"
#include "XServer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

namespace tallyglass::bench {
namespace {

using namespace std::chrono_literals;

// After the icon registers: time for the launch refreshes (and their retries) to end.
constexpr auto settling = 10s;
// Threads that live shorter than this between two looks may be missed.
constexpr auto sampling = 200ms;

std::string readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Per thread, the context switches seen during the window: the thread's last count minus
// its count at the start (zero for a thread born meanwhile).
struct Sampler {
    pid_t pid;
    std::map<pid_t, ProcStats::ThreadCounts> atStart;
    std::map<pid_t, ProcStats::ThreadCounts> lastSeen;

    void look() {
        for (auto& [tid, counts] : ProcStats::threads(pid)) lastSeen[tid] = counts;
    }
    long switchesOf(pid_t tid) const {
        const auto start = atStart.find(tid);
        return lastSeen.at(tid).switches - (start == atStart.end() ? 0 : start->second.switches);
    }
};

std::string perThread(const Sampler& sampler, double perMinute) {
    // Grouped by name (the refresh workers share theirs), the main thread first.
    std::map<std::string, long> byName;
    long mainThread = 0;
    for (const auto& [tid, counts] : sampler.lastSeen) {
        const long switches = sampler.switchesOf(tid);
        if (tid == sampler.pid) {
            mainThread = switches;
        } else {
            byName[counts.name] += switches;
        }
    }
    std::string text = "main " + std::to_string(std::lround(mainThread * perMinute));
    for (const auto& [name, switches] : byName) {
        if (switches > 0) text += ", " + name + " " + std::to_string(std::lround(switches * perMinute));
    }
    return text + " (" + std::to_string(sampler.lastSeen.size()) + " threads)";
}

}  // namespace

std::vector<BenchRow> idleRows(std::chrono::seconds window) {
    BenchRow wakeups;
    wakeups.name = "idle wake-ups";
    wakeups.goal = 15;
    wakeups.unit = "/min";
    BenchRow cpu;
    cpu.name = "idle CPU";
    cpu.goal = 100;
    cpu.unit = " ms/min";
    try {
        ProgramRuns::forgetStoredToken();
        ProxyTrap trap;
        ProgramHome home(true);
        const std::string fixture = TALLYGLASS_SHELL_FIXTURE;
        std::optional<XServer> xserver;
        if (!fixture.empty()) xserver.emplace();
        const std::string display = xserver ? xserver->display() : std::string();

        std::unique_ptr<ChildProcess> watcher;
        if (!display.empty()) {
            ChildProcess::Launch launch;
            launch.program = fixture;
            launch.arguments = {"watcher"};
            launch.out = ChildProcess::Output::pipe();
            watcher = std::make_unique<ChildProcess>(launch);
            if (!watcher->waitForLine(true, "ready", 15s))
                throw std::runtime_error("the stand-in tray host did not start");
        }

        const std::filesystem::path log = home.root() / "stderr.log";
        ChildProcess::Launch launch;
        launch.program = ProgramRuns::binary();
        launch.environment = ProgramRuns::environment(home, trap, display);
        // Says whether the icon was shown and the panel stayed closed; costs nothing at rest.
        launch.environment["QT_LOGGING_RULES"] = "app.tallyglass.shell.debug=true";
        launch.err = ChildProcess::Output::toFile(log.string());
        ChildProcess program(launch);

        std::string setting;
        if (watcher) {
            if (!watcher->waitForLine(true, "item ", 20s)) {
                throw std::runtime_error("the tray icon never registered: " + ProgramRuns::tail(readFile(log)));
            }
            setting = "Xvfb, stand-in tray, panel closed";
        } else {
            setting = "panel shown as a window (no Xvfb for a stand-in tray)";
        }
        std::this_thread::sleep_for(settling);
        if (!program.running()) throw std::runtime_error("it ended by itself: " + ProgramRuns::tail(readFile(log)));

        Sampler sampler{program.pid(), ProcStats::threads(program.pid()), {}};
        sampler.lastSeen = sampler.atStart;
        const auto cpuBefore = ProcStats::cpuMilliseconds(program.pid());
        const auto started = std::chrono::steady_clock::now();
        const auto requestsBefore = trap.requests().size();
        while (std::chrono::steady_clock::now() - started < window) {
            std::this_thread::sleep_for(sampling);
            sampler.look();
        }
        const auto cpuAfter = ProcStats::cpuMilliseconds(program.pid());
        const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60;
        if (!cpuBefore || !cpuAfter || !program.running()) throw std::runtime_error("it ended during the measurement");

        const std::string output = readFile(log);
        if (watcher && output.find("show panel") != std::string::npos) {
            throw std::runtime_error("the panel was opened although the tray icon registered");
        }
        long switches = 0;
        for (const auto& [tid, counts] : sampler.lastSeen) switches += sampler.switchesOf(tid);
        wakeups.figure = static_cast<double>(switches) / minutes;
        cpu.figure = (*cpuAfter - *cpuBefore) / minutes;
        const std::string span = std::to_string(window.count()) + " s, " + setting;
        wakeups.detail = span + "; " + perThread(sampler, 1 / minutes);
        const std::vector<std::string> requests = trap.requests();
        const std::vector<std::string> inWindow(requests.begin() + static_cast<long>(requestsBefore), requests.end());
        cpu.detail = span + (inWindow.empty()
                                 ? "; no web request"
                                 : "; web requests stopped by the trap: " + ProgramRuns::describeRequests(inWindow));
        program.finish(true, 10s);
    } catch (const std::exception& error) {
        wakeups.failure = cpu.failure = error.what();
    }
    return {wakeups, cpu};
}

}  // namespace tallyglass::bench
