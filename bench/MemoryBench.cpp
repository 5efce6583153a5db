#include "MemoryBench.h"

#include "ChildProcess.h"
#include "ProcStats.h"
#include "ProgramHome.h"
#include "ProgramRuns.h"
#include "ProxyTrap.h"
#include "ServiceRoutes.h"
#include "TLSStandIn.h"
#include "WestonHeadless.h"
#include "XServer.h"
#include "XfcePanel.h"

#include "auth/Cookie.h"
#include "auth/CookiesFile.h"
#include "auth/KeychainStore.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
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
    result.detail = "RSS; PSS " + megabytes(figures.proportionalKiB) + ", own dirty " +
                    megabytes(figures.privateDirtyKiB) + ", anonymous " + megabytes(figures.anonymousKiB) +
                    (figures.glDriverMapped ? ", a GL driver is mapped" : "") + "; " + setting;
    return result;
}

struct Desktop {
    std::string name;  // "X11 tray", "Wayland"
    std::string setting;
    std::string display;  // the X server, where the tabs can be clicked; empty on Wayland
    // What the program is started through (its path and arguments follow); none: directly.
    std::vector<std::string> wrapper = {};
};

// Signs the program in to all four services, as a user who connected each would be: the
// web sessions in its cookies.txt, the GitHub token in the (test session's) keyring.
void signInEverywhere(const ProgramHome& home) {
    const auto cookie = [](const char* domain, const char* name, const char* value) {
        Cookie c;
        c.domain = domain;
        c.name = name;
        c.value = value;
        c.secure = true;
        return c;
    };
    const std::filesystem::path folder = home.root() / "data" / "tallyglass";
    std::filesystem::create_directories(folder);
    const bool written = CookiesFile::write(
        folder / "cookies.txt", {cookie("claude.ai", "sessionKey", "sk-ant-sid01-bench"),
                                 cookie("claude.ai", "lastActiveOrg", ServiceRoutes::claudeOrganization),
                                 cookie("chatgpt.com", "__Secure-next-auth.session-token", "bench-session"),
                                 cookie("cursor.com", "WorkosCursorSessionToken", "user_bench%3A%3Abench-token")});
    if (!written) throw std::runtime_error("cannot write the cookies");
    if (std::getenv("TALLYGLASS_TEST_SESSION") == nullptr) {
        throw std::runtime_error("needs the private test session for the token (run it through scripts/bench)");
    }
    KeychainStore::save(std::string(KeychainStore::gitHubTokenKey), "ghp_benchThrowawayToken0000");
}

// The program's own environment pointed at `standIn`, and the wrapper that starts it in a
// private mount namespace where the system's CA bundle is the stand-in's (the program has
// no setting for another bundle, and must not have one).
void throughStandIn(const TLSStandIn& standIn, std::map<std::string, std::string>& environment,
                    std::vector<std::string>& wrapper) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        environment[name] = standIn.proxyURL();
    }
    const std::string unshare = ProgramRuns::findProgram("unshare");
    if (unshare.empty()) throw std::runtime_error("unshare is not installed");
    wrapper = {unshare,
               "--mount",
               "--propagation",
               "private",
               "/bin/sh",
               "-c",
               "mount --bind \"$0\" /etc/ssl/certs/ca-certificates.crt && exec \"$@\"",
               standIn.caBundle().string()};
}

// The centres of the rail's four tabs in the panel (points from its top-left corner), left
// to right, ending on the first.
constexpr int tabCentres[] = {154, 246, 339, 61};
constexpr int tabRow = 98;
constexpr auto afterClick = 1500ms;

ChildProcess::Launch xdotool(const std::string& display, std::vector<std::string> arguments) {
    ChildProcess::Launch launch;
    launch.program = ProgramRuns::findProgram("xdotool");
    if (launch.program.empty()) throw std::runtime_error("xdotool is not installed (scripts/bootstrap bench)");
    launch.arguments = std::move(arguments);
    launch.environment = {{"DISPLAY", display}};
    return launch;
}

// The visible window of `program` on the X server; empty when there is none.
std::string shownWindow(const std::string& display, pid_t program) {
    ChildProcess::Launch search = xdotool(display, {"search", "--onlyvisible", "--pid", std::to_string(program)});
    search.out = ChildProcess::Output::pipe();
    ChildProcess found(search);
    found.finish(false, 10s);
    return found.received(true).substr(0, found.received(true).find('\n'));
}

// Clicks every tab of the panel window `program` shows, as the user would.
void clickEveryTab(const std::string& display, pid_t program) {
    const std::string window = shownWindow(display, program);
    if (window.empty()) throw std::runtime_error("the panel window was not found on the X server");
    for (const int x : tabCentres) {
        ChildProcess(xdotool(display, {"mousemove", "--window", window, std::to_string(x), std::to_string(tabRow),
                                       "click", "1"}))
            .finish(false, 10s);
        std::this_thread::sleep_for(afterClick);
    }
}

// Closes the panel `program` shows with Escape, as the user would.
void closePanel(const std::string& display, pid_t program) {
    const std::string window = shownWindow(display, program);
    if (window.empty()) return;
    ChildProcess(xdotool(display, {"key", "--window", window, "Escape"})).finish(false, 10s);
    std::this_thread::sleep_for(afterClick);
    if (!shownWindow(display, program).empty()) throw std::runtime_error("Escape did not close the panel");
}

// Starts the program in `environment`, waits for `ready`, measures it settled, opens the
// panel with a second launch (what the desktop's launcher does) and measures it again.
std::vector<BenchRow> measureRun(const Desktop& desktop, const std::map<std::string, std::string>& environment,
                                 const std::string& ready) {
    ChildProcess::Launch launch;
    launch.program = ProgramRuns::binary();
    if (!desktop.wrapper.empty()) {
        launch.arguments.assign(desktop.wrapper.begin() + 1, desktop.wrapper.end());
        launch.arguments.push_back(launch.program);
        launch.program = desktop.wrapper.front();
    }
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
    std::optional<ProcStats::Memory> closed;
    if (!desktop.display.empty()) {
        // What the tray program keeps for the rest of the day once its panel was used.
        closePanel(desktop.display, program.pid());
        program.drainFor(afterOpening);
        closed = measure(program);
    }
    program.finish(true, 10s);

    const std::string settledDetail = desktop.setting + ", " + std::to_string(settling.count()) + " s after start";
    std::vector<BenchRow> rows{row("memory settled, " + desktop.name, settledGoalMB, settled, settledDetail),
                               row("memory after use, " + desktop.name, openedGoalMB, opened,
                                   desktop.setting + ", " + std::to_string(afterOpening.count()) + opening)};
    if (closed) {
        rows.push_back(row("memory after closing, " + desktop.name, settledGoalMB, *closed,
                           desktop.setting + ", " + std::to_string(afterOpening.count()) +
                               " s after the used panel was closed with Escape"));
    }
    return rows;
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
    Desktop desktop{"X11 tray", "Xvfb 1600×1000, xfce4-panel's StatusNotifier tray, 4 services signed in over real TLS",
                    ""};
    try {
        ProxyTrap trap;
        ProgramHome home(true);
        signInEverywhere(home);
        const TLSStandIn standIn(home.root());
        XServer xserver("1600x1000x24");
        if (xserver.display().empty()) throw std::runtime_error("Xvfb could not be started");
        desktop.display = xserver.display();
        XfcePanel panel(xserver.display(), home, trap);
        std::map<std::string, std::string> environment = ProgramRuns::environment(home, trap, xserver.display());
        throughStandIn(standIn, environment, desktop.wrapper);
        std::vector<BenchRow> rows = measureRun(desktop, environment, "tray icon shown");
        ProgramRuns::forgetStoredToken();
        if (standIn.served() == 0 || standIn.unknown() > 0) {
            for (BenchRow& r : rows) {
                r.failure = "the stand-in answered " + std::to_string(standIn.served()) + " requests and refused " +
                            std::to_string(standIn.unknown());
            }
        }
        return rows;
    } catch (const std::exception& error) {
        ProgramRuns::forgetStoredToken();
        return failed(desktop.name, error.what());
    }
}

std::vector<BenchRow> waylandRows() {
    Desktop desktop{"Wayland",
                    "weston headless 1600×1000, no tray (panel shown as a window), 4 services signed in over real TLS",
                    ""};
    try {
        ProxyTrap trap;
        ProgramHome home(true);
        signInEverywhere(home);
        const TLSStandIn standIn(home.root());
        WestonHeadless weston(home);
        std::map<std::string, std::string> environment = ProgramRuns::environment(home, trap);
        environment["QT_QPA_PLATFORM"] = "wayland";
        environment["WAYLAND_DISPLAY"] = WestonHeadless::socketName;
        environment["QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"] = "";
        throughStandIn(standIn, environment, desktop.wrapper);
        std::vector<BenchRow> rows = measureRun(desktop, environment, "panel first painted");
        ProgramRuns::forgetStoredToken();
        return rows;
    } catch (const std::exception& error) {
        ProgramRuns::forgetStoredToken();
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
