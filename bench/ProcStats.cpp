/*
 * Reads a process's figures from the Linux /proc folder: resident memory from status, a memory
 * breakdown from smaps_rollup plus a scan of maps for GL driver libraries, CPU time from stat, and
 * context switches per thread from task/<tid>/status. Each reader opens its file again on every
 * call, so a figure is taken at the moment of the call, and each gives nullopt, or an empty map,
 * when the process or a needed field is gone.
 */
#include "ProcStats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace tallyglass::bench::ProcStats {
namespace {

std::filesystem::path processFolder(pid_t pid) { return std::filesystem::path("/proc") / std::to_string(pid); }

// The number after "<field>:" in a status file.
std::optional<long> statusField(const std::filesystem::path& file, const std::string& field) {
    std::ifstream stream(file);
    std::string line;
    while (std::getline(stream, line)) {
        // Matches only at the start of a line, so "Rss" finds "Rss:" but not "VmRSS:". For
        // example, "VmRSS:    5120 kB" leaves "    5120 kB", which reads as 5120.
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream rest(line.substr(field.size() + 1));
        long value = 0;
        if (rest >> value) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<long> residentKiB(pid_t pid) { return statusField(processFolder(pid) / "status", "VmRSS"); }

std::optional<Memory> memory(pid_t pid) {
    const std::filesystem::path rollup = processFolder(pid) / "smaps_rollup";
    const auto rss = statusField(rollup, "Rss");
    const auto pss = statusField(rollup, "Pss");
    const auto anonymous = statusField(rollup, "Anonymous");
    const auto privateDirty = statusField(rollup, "Private_Dirty");
    // All four fields are required: one missing field, or an unreadable file, gives no figures at
    // all.
    if (!rss || !pss || !anonymous || !privateDirty) return std::nullopt;
    Memory figures{*rss, *pss, *anonymous, *privateDirty, false};
    std::ifstream maps(processFolder(pid) / "maps");
    // Stops at the first mapping whose line holds one of the three names.
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/dri/") != std::string::npos || line.find("libLLVM") != std::string::npos ||
            line.find("libgallium") != std::string::npos) {
            figures.glDriverMapped = true;
            break;
        }
    }
    return figures;
}

std::optional<double> cpuMilliseconds(pid_t pid) {
    std::ifstream stream(processFolder(pid) / "stat");
    std::string text;
    if (!std::getline(stream, text)) return std::nullopt;
    // The name in parentheses may hold spaces; the fields after it are plain numbers:
    // state is field 3, utime 14, stime 15.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // Skips the ") " after the name, so values[0] is the state (field 3), and utime and stime land
    // at values[11] and values[12].
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value && values.size() < 13;) values.push_back(value);
    if (values.size() < 13) return std::nullopt;
    try {
        const double ticks = std::stod(values[11]) + std::stod(values[12]);
        // Turns clock ticks into milliseconds: 250 ticks at 100 ticks a second give 2500 ms.
        return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::map<pid_t, ThreadCounts> threads(pid_t pid) {
    std::map<pid_t, ThreadCounts> found;
    std::error_code error;
    // With the error code, a task folder that has gone ends the loop at once instead of throwing,
    // which gives an empty map.
    for (const auto& entry : std::filesystem::directory_iterator(processFolder(pid) / "task", error)) {
        pid_t tid = 0;
        try {
            tid = static_cast<pid_t>(std::stol(entry.path().filename().string()));
        } catch (const std::exception&) {
            continue;
        }
        const auto voluntary = statusField(entry.path() / "status", "voluntary_ctxt_switches");
        const auto involuntary = statusField(entry.path() / "status", "nonvoluntary_ctxt_switches");
        if (!voluntary || !involuntary) continue;  // it ended meanwhile
        ThreadCounts counts;
        std::ifstream comm(entry.path() / "comm");
        std::getline(comm, counts.name);
        counts.switches = *voluntary + *involuntary;
        found[tid] = counts;
    }
    return found;
}

}  // namespace tallyglass::bench::ProcStats
