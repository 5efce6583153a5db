#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

namespace tallyglass::bench {

// What Linux tells about a running process under /proc.
namespace ProcStats {

// VmRSS of /proc/<pid>/status, in KiB.
std::optional<long> residentKiB(pid_t pid);

// utime + stime of /proc/<pid>/stat (every thread, those that ended included), in ms.
std::optional<double> cpuMilliseconds(pid_t pid);

struct ThreadCounts {
    std::string name;  // its comm ("tallyglass", "QDBusConnection" …)
    long switches = 0;  // voluntary + involuntary context switches
};

// Each live thread of /proc/<pid>/task by thread id.
std::map<pid_t, ThreadCounts> threads(pid_t pid);

}  // namespace ProcStats

}  // namespace tallyglass::bench
