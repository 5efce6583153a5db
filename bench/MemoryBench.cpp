#include "MemoryBench.h"

#include "ChildProcess.h"
#include "ProcStats.h"
#include "ProgramHome.h"
#include "ProgramRuns.h"
#include "ProxyTrap.h"
#include "WestonHeadless.h"
#include "XServer.h"
#include "XfcePanel.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

namespace tallyglass::bench {
namespace {

using namespace std::chrono_literals;

// After the icon or the window appears: the launch refreshes (and their retries) end and
// the program comes to rest.
constexpr auto settling = 15s;
constexpr auto afterOpening = 5s;
constexpr auto patience = 30s;
constexpr double settledGoalMB = 60;
// Nothing asks for this one; it keeps what opening the panel adds in view.
constexpr double openedGoalMB = 70;

std::string megabytes(long kib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(kib) / 1024.0);
    return text;
}

ProcStats::Memory measure(ChildProcess& program) {
    program.drainFor(0s);
    if (!program.running())
        throw std::runtime_error("it ended by itself: " + ProgramRuns::tail(program.received(false)));
    const auto figures = ProcStats::memory(program.pid());
    if (!figures) throw std::runtime_error("its smaps_rollup cannot be read");
    return *figures;
}

BenchRow row(const std::string& name, double goal, const ProcStats::Memory& figures, const std::string& setting) {
    BenchRow result;
    result.name = name;
    result.goal = goal;
    result.unit = " MB";
    result.figure = static_cast<double>(figures.residentKiB) / 1024.0;
    result.detail = "RSS; PSS " + megabytes(figures.proportionalKiB) + ", anonymous " +
                    megabytes(figures.anonymousKiB) + (figures.glDriverMapped ? ", a GL driver is mapped" : "") + "; " +
                    setting;
    return result;
}

struct Desktop {
    std::string name;  // "X11 tray", "Wayland"
    std::string setting;
    std::string display;  // the X server, where the tabs can be clicked; empty on Wayland
};

// The centres of the rail's four tabs in the panel (points from its top-left corner), left
// to right, ending on the first.
constexpr int tabCentres[] = {154, 246, 339, 61};
constexpr int tabRow = 98;
constexpr auto afterClick = 1500ms;

// Clicks every tab of the panel window `program` shows, as the user would (xdotool).
void clickEveryTab(const std::string& display, pid_t program) {
    const std::string xdotool = ProgramRuns::findProgram("xdotool");
    if (xdotool.empty()) throw std::runtime_error("xdotool is not installed (scripts/bootstrap bench)");
    ChildProcess::Launch search;
    search.program = xdotool;
    search.arguments = {"search", "--onlyvisible", "--pid", std::to_string(program)};
    search.environment = {{"DISPLAY", display}};
    search.out = ChildProcess::Output::pipe();
    ChildProcess found(search);
    found.finish(false, 10s);
    const std::string window = found.received(true).substr(0, found.received(true).find('\n'));
    if (window.empty()) throw std::runtime_error("the panel window was not found on the X server");
    for (const int x : tabCentres) {
        ChildProcess::Launch click = search;
        click.out = ChildProcess::Output::discard();
        click.arguments = {"mousemove", "--window", window, std::to_string(x), std::to_string(tabRow), "click", "1"};
        ChildProcess(click).finish(false, 10s);
        std::this_thread::sleep_for(afterClick);
    }
}

// Starts the program in `environment`, waits for `ready`, measures it settled, opens the
// panel with a second launch (what the desktop's launcher does) and measures it again.
std::vector<BenchRow> measureRun(const Desktop& desktop, const std::map<std::string, std::string>& environment,
                                 const std::string& ready) {
    ChildProcess::Launch launch;
    launch.program = ProgramRuns::binary();
    launch.environment = environment;
    launch.environment["QT_LOGGING_RULES"] = "app.tallyglass.shell.debug=true";
    launch.err = ChildProcess::Output::pipe();
    ChildProcess program(launch);
    if (!program.waitForLine(false, ready, patience)) {
        throw std::runtime_error("no \"" + ready + "\" from it: " + ProgramRuns::tail(program.received(false)));
    }
    program.drainFor(settling);
    const ProcStats::Memory settled = measure(program);
    if (program.received(false).find("client buffer integration") != std::string::npos) {
        throw std::runtime_error("Qt's client buffer warning reached its output");
    }

    ChildProcess::Launch again = launch;
    again.err = ChildProcess::Output::discard();
    ChildProcess second(again);
    second.finish(false, 10s);
    if (!program.waitForLine(false, "show request received", 10s)) {
        throw std::runtime_error("a second launch did not reach it: " + ProgramRuns::tail(program.received(false)));
    }
    program.drainFor(afterOpening);
    std::string opening = " s after a second launch";
    if (!desktop.display.empty()) {
        clickEveryTab(desktop.display, program.pid());
        program.drainFor(afterOpening);
        opening += " and a click on each tab";
    }
    const ProcStats::Memory opened = measure(program);
    program.finish(true, 10s);

    const std::string settledDetail = desktop.setting + ", " + std::to_string(settling.count()) + " s after start";
    return {row("memory settled, " + desktop.name, settledGoalMB, settled, settledDetail),
            row("memory after use, " + desktop.name, openedGoalMB, opened,
                desktop.setting + ", " + std::to_string(afterOpening.count()) + opening)};
}

std::vector<BenchRow> failed(const std::string& name, const std::string& why) {
    std::vector<BenchRow> rows(2);
    rows[0].name = "memory settled, " + name;
    rows[0].goal = settledGoalMB;
    rows[1].name = "memory after use, " + name;
    rows[1].goal = openedGoalMB;
    for (BenchRow& r : rows) {
        r.unit = " MB";
        r.failure = why;
    }
    return rows;
}

std::vector<BenchRow> x11Rows() {
    Desktop desktop{"X11 tray", "Xvfb 1600×1000, xfce4-panel's StatusNotifier tray, 4 cached services", ""};
    try {
        ProgramRuns::forgetStoredToken();
        ProxyTrap trap;
        ProgramHome home(true);
        XServer xserver("1600x1000x24");
        if (xserver.display().empty()) throw std::runtime_error("Xvfb could not be started");
        desktop.display = xserver.display();
        XfcePanel panel(xserver.display(), home, trap);
        return measureRun(desktop, ProgramRuns::environment(home, trap, xserver.display()), "tray icon shown");
    } catch (const std::exception& error) {
        return failed(desktop.name, error.what());
    }
}

std::vector<BenchRow> waylandRows() {
    const Desktop desktop{"Wayland", "weston headless 1600×1000, no tray (panel shown as a window), 4 cached services",
                          ""};
    try {
        ProgramRuns::forgetStoredToken();
        ProxyTrap trap;
        ProgramHome home(true);
        WestonHeadless weston(home);
        std::map<std::string, std::string> environment = ProgramRuns::environment(home, trap);
        environment["QT_QPA_PLATFORM"] = "wayland";
        environment["WAYLAND_DISPLAY"] = WestonHeadless::socketName;
        environment["QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"] = "";
        return measureRun(desktop, environment, "panel first painted");
    } catch (const std::exception& error) {
        return failed(desktop.name, error.what());
    }
}

}  // namespace

std::vector<BenchRow> memoryRows() {
    std::vector<BenchRow> rows = x11Rows();
    for (BenchRow& row : waylandRows()) rows.push_back(std::move(row));
    return rows;
}

}  // namespace tallyglass::bench
