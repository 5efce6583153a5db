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

// What smaps_rollup tells, in KiB, and whether a GL driver is mapped (Mesa's DRI
// drivers, libLLVM, libgallium).
struct Memory {
    long residentKiB = 0;
    long proportionalKiB = 0;  // PSS: shared pages split among the processes using them
    long anonymousKiB = 0;
    long privateDirtyKiB = 0;  // its own written pages: heap, stacks, written data
    bool glDriverMapped = false;
};
std::optional<Memory> memory(pid_t pid);

// utime + stime of /proc/<pid>/stat (every thread, those that ended included), in ms.
std::optional<double> cpuMilliseconds(pid_t pid);

struct ThreadCounts {
    std::string name;   // its comm ("tallyglass", "QDBusConnection" …)
    long switches = 0;  // voluntary + involuntary context switches
};

// Each live thread of /proc/<pid>/task by thread id.
std::map<pid_t, ThreadCounts> threads(pid_t pid);

}  // namespace ProcStats

}  // namespace tallyglass::bench
