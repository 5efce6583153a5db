/*
 * Holds the helpers shared by the suites that launch the real program: which binary to run, where
 * a tool lives on PATH, the environment the program gets, clearing a stored token, and turning
 * output, refused requests and timings into row text. The environment puts the display choices on
 * top of the home's folders and proxy variables.
 */
#include "ProgramRuns.h"

#include "ProgramHome.h"
#include "ProxyTrap.h"

#include "auth/KeychainStore.h"
#include "providers/copilot/CopilotProvider.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <unistd.h>

namespace tallyglass::bench::ProgramRuns {

std::string binary() {
    const char* other = std::getenv("TALLYGLASS_BENCH_BINARY");
    // An empty TALLYGLASS_BENCH_BINARY counts as unset.
    return other != nullptr && *other != '\0' ? other : TALLYGLASS_BINARY;
}

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    // Without PATH, only /usr/bin and /bin are searched, and the first executable match wins.
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

std::map<std::string, std::string> environment(const ProgramHome& home, const ProxyTrap& trap,
                                               const std::string& display) {
    std::map<std::string, std::string> variables = home.environment(trap);
    // Empty values remove these variables, so a desktop session's Wayland socket and logging rules
    // don't reach the program; callers may set the rules again afterwards.
    variables["WAYLAND_DISPLAY"] = "";
    variables["QT_LOGGING_RULES"] = "";
    if (display.empty()) {
        variables["QT_QPA_PLATFORM"] = "offscreen";
        variables["DISPLAY"] = "";
    } else {
        variables["QT_QPA_PLATFORM"] = "xcb";
        variables["DISPLAY"] = display;
    }
    return variables;
}

void forgetStoredToken() {
    if (std::getenv("TALLYGLASS_TEST_SESSION") == nullptr) return;
    KeychainStore::remove(std::string(KeychainStore::gitHubTokenKey));
}

std::string tail(const std::string& output) {
    constexpr std::size_t shown = 300;
    // Keeps the last 300 bytes behind an ellipsis; trailing newlines are dropped and the inner
    // ones become spaces, so the text fits on one line.
    std::string text = output.size() > shown ? "…" + output.substr(output.size() - shown) : output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text.empty() ? "(no output)" : text;
}

std::string describeRequests(const std::vector<std::string>& requestLines) {
    std::map<std::string, int> byTarget;
    for (const std::string& line : requestLines) {
        // "CONNECT claude.ai:443 HTTP/1.1" or "GET http://host/path HTTP/1.1": the second word.
        std::istringstream words(line);
        std::string method, target;
        words >> method >> target;
        // A line without a second word is counted under the whole line. The map orders the targets
        // alphabetically in the text.
        ++byTarget[target.empty() ? line : target];
    }
    std::string text;
    for (const auto& [target, count] : byTarget) {
        if (!text.empty()) text += ", ";
        text += std::to_string(count) + " to " + target;
    }
    return text;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An odd count takes the middle value and an even count averages the two middle values:
    // {4,1,3,2} sorts to {1,2,3,4} and gives 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace tallyglass::bench::ProgramRuns
