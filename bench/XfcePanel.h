#pragma once

#include "ChildProcess.h"

#include <map>
#include <memory>
#include <string>

namespace tallyglass::bench {

class ProgramHome;
class ProxyTrap;

// A real StatusNotifier tray host on an X server: xfce4-panel with one panel holding only
// its tray plugin, its settings daemon (xfconfd) started here so that it reads and writes
// the run's own folders. Throws std::runtime_error when it is not installed or its tray
// never appears on the session bus.
class XfcePanel {
public:
    XfcePanel(const std::string& display, const ProgramHome& home, const ProxyTrap& trap);
    ~XfcePanel();
    XfcePanel(const XfcePanel&) = delete;
    XfcePanel& operator=(const XfcePanel&) = delete;

private:
    std::unique_ptr<ChildProcess> settings_;
    std::unique_ptr<ChildProcess> panel_;
};

}  // namespace tallyglass::bench
