#include "PrivateBus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tallyglass {

namespace {

std::string readLine(FILE* pipe) {
    std::string line;
    for (int c = std::fgetc(pipe); c != EOF && c != '\n'; c = std::fgetc(pipe)) {
        line += static_cast<char>(c);
    }
    return line;
}

}  // namespace

PrivateBus::PrivateBus() {
    // Unlike the stock session configuration this one names no service folders, so
    // the bus cannot start gnome-keyring on demand.
    const std::filesystem::path config = folder_ / "bus.conf";
    std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" << folder_.path().string()
                          << R"(</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

    const std::string command = "dbus-daemon --fork --print-address=1 --print-pid=1 --config-file=" + config.string();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot start dbus-daemon");
    address_ = readLine(pipe);
    const std::string pid = readLine(pipe);
    pclose(pipe);
    pid_ = static_cast<pid_t>(std::atoi(pid.c_str()));
    if (address_.empty() || pid_ <= 0) throw std::runtime_error("dbus-daemon did not start");
}

PrivateBus::~PrivateBus() {
    // The folder (and the bus's socket in it) goes after this, with the member.
    if (pid_ > 0) kill(pid_, SIGTERM);
}

}  // namespace tallyglass
