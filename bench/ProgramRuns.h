#pragma once

#include "ChildProcess.h"

#include <map>
#include <string>
#include <vector>

namespace tallyglass::bench {

class ProgramHome;
class ProxyTrap;

// What the suites that start the real program share.
namespace ProgramRuns {

// The tray program built beside the bench, or the one TALLYGLASS_BENCH_BINARY names (to
// compare a build with an older one).
std::string binary();

// The full path of a program on PATH; empty when there is none.
std::string findProgram(const std::string& name);

// The program's environment: `home`'s folders, `trap` as the proxy, the offscreen platform
// (no display at all) unless `display` names an X server.
std::map<std::string, std::string> environment(const ProgramHome& home, const ProxyTrap& trap,
                                               const std::string& display = {});

// Forgets a GitHub token left in the keyring (the refresh suite stores one), so the
// program starts with no credential at all. Only inside the private test session: the
// user's own token is never touched.
void forgetStoredToken();

// The last lines of a program's output, for a failure message.
std::string tail(const std::string& output);

// "2 to claude.ai:443, 1 to cursor.com:443" — the refused requests by destination.
std::string describeRequests(const std::vector<std::string>& requestLines);

double median(std::vector<double> values);

}  // namespace ProgramRuns

}  // namespace tallyglass::bench
