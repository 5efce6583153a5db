/*
 * Runs xfce4-panel as a StatusNotifier tray host confined to a run's own home folder. The
 * constructor writes a one-panel layout into the home's xfconf folder and starts xfconfd with the
 * home's environment. It then starts the panel and polls the session bus until a
 * StatusNotifierWatcher owner appears. The destructor stops the two processes in the reverse
 * order.
 */
#include "XfcePanel.h"

#include "ProgramHome.h"
#include "ProgramRuns.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace tallyglass::bench {
namespace {

using namespace std::chrono_literals;

// One panel along the top edge with the tray (StatusNotifier and XEmbed) as its only plugin.
constexpr const char* panelSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

// Checked together with the panel program, so a machine without a file at this exact path counts
// as not installed.
constexpr const char* settingsDaemon = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd";

// Asks the session bus whether any process owns the watcher name. It is true only when dbus-send
// prints "boolean true" within five seconds, so a slow bus reads as false for this poll.
bool watcherOnBus() {
    ChildProcess::Launch launch;
    launch.program = ProgramRuns::findProgram("dbus-send");
    launch.arguments = {"--session",
                        "--print-reply",
                        "--dest=org.freedesktop.DBus",
                        "/org/freedesktop/DBus",
                        "org.freedesktop.DBus.NameHasOwner",
                        "string:org.kde.StatusNotifierWatcher"};
    launch.out = ChildProcess::Output::pipe();
    ChildProcess query(launch);
    return query.waitForLine(true, "boolean true", 5s).has_value();
}

}  // namespace

XfcePanel::XfcePanel(const std::string& display, const ProgramHome& home, const ProxyTrap& trap) {
    const std::string panel = ProgramRuns::findProgram("xfce4-panel");
    if (panel.empty() || !std::filesystem::exists(settingsDaemon)) {
        throw std::runtime_error("xfce4-panel is not installed (scripts/bootstrap bench)");
    }
    const std::filesystem::path folder = home.root() / "config" / "xfce4" / "xfconf" / "xfce-perchannel-xml";
    std::filesystem::create_directories(folder);
    // Written before either process starts, so the first read already finds this layout. An
    // existing file from an earlier run is overwritten.
    std::ofstream(folder / "xfce4-panel.xml") << panelSettings;

    std::map<std::string, std::string> environment = home.environment(trap);
    environment["DISPLAY"] = display;
    // An empty WAYLAND_DISPLAY keeps the panel on the X display given here rather than any Wayland
    // session the caller runs in.
    environment["WAYLAND_DISPLAY"] = "";
    // The accessibility bus would be started for the panel alone, and write to the real home.
    environment["NO_AT_BRIDGE"] = "1";

    // Started before the panel asks for it: a daemon the bus starts would inherit the bus's
    // environment and the user's own settings folder.
    ChildProcess::Launch daemon;
    daemon.program = settingsDaemon;
    daemon.environment = environment;
    settings_ = std::make_unique<ChildProcess>(daemon);
    // A fixed half-second pause, with no readiness check, gives xfconfd time to come up before the
    // panel looks for it.
    std::this_thread::sleep_for(500ms);

    ChildProcess::Launch launch;
    launch.program = panel;
    // Lets the panel start on a bare X server that runs no window manager.
    launch.arguments = {"--disable-wm-check"};
    launch.environment = environment;
    panel_ = std::make_unique<ChildProcess>(launch);
    // Makes up to 60 polls 250 ms apart, about fifteen seconds plus each query's own time. A panel
    // that has exited ends the wait early and falls through to the throw.
    for (int attempt = 0; attempt < 60; ++attempt) {
        if (watcherOnBus()) return;
        if (!panel_->running()) break;
        std::this_thread::sleep_for(250ms);
    }
    throw std::runtime_error("xfce4-panel's tray never registered a StatusNotifier watcher");
}

XfcePanel::~XfcePanel() {
    // The panel goes first, while the settings daemon it talks to is still running.
    if (panel_) panel_->finish(true, 5s);
    if (settings_) settings_->finish(true, 5s);
}

}  // namespace tallyglass::bench
