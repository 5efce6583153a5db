#include "PreviewBench.h"

#include "ChildProcess.h"
#include "ProgramHome.h"
#include "ProgramRuns.h"
#include "ProxyTrap.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tallyglass::bench {
namespace {

using namespace std::chrono_literals;

constexpr int runs = 3;
constexpr int expectedPictures = 12;

struct Rendered {
    double seconds = 0;
    long peakKiB = 0;
};

int picturesIn(const std::filesystem::path& folder) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        count += entry.is_regular_file() && entry.path().extension() == ".png" && entry.file_size() > 0 ? 1 : 0;
    }
    return count;
}

Rendered renderOnce(const ProxyTrap& trap) {
    ProgramHome home(false);
    const std::filesystem::path pictures = home.root() / "previews";
    ChildProcess::Launch launch;
    launch.program = ProgramRuns::binary();
    launch.arguments = {"--render-preview", pictures.string(), "--snapshot-file", previewSnapshotsFile().string()};
    launch.environment = ProgramRuns::environment(home, trap);
    launch.err = ChildProcess::Output::pipe();
    ChildProcess program(launch);
    const ChildProcess::Ending ending = program.finish(false, 60s);
    if (ending.killed) throw std::runtime_error("it ran for a minute and was killed");
    if (!WIFEXITED(ending.status) || WEXITSTATUS(ending.status) != 0) {
        throw std::runtime_error("it failed (status " + std::to_string(ending.status) +
                                 "): " + ProgramRuns::tail(program.received(false)));
    }
    // It reports success even when it could not read the snapshots: count what it wrote.
    const int written = picturesIn(pictures);
    if (written != expectedPictures) {
        throw std::runtime_error("it wrote " + std::to_string(written) + " of " + std::to_string(expectedPictures) +
                                 " pictures: " + ProgramRuns::tail(program.received(false)));
    }
    return Rendered{std::chrono::duration<double>(ending.at - program.started()).count(), ending.usage.ru_maxrss};
}

}  // namespace

std::vector<BenchRow> previewRows() {
    return {measuredRow("preview render", 3, " s", [](BenchRow& row) {
        ProxyTrap trap;
        std::vector<double> seconds;
        long peakKiB = 0;
        for (int run = 0; run < runs; ++run) {
            const Rendered rendered = renderOnce(trap);
            seconds.push_back(rendered.seconds);
            peakKiB = std::max(peakKiB, rendered.peakKiB);
        }
        row.figure = ProgramRuns::median(seconds);
        char peak[32];
        std::snprintf(peak, sizeof peak, "%.1f", static_cast<double>(peakKiB) / 1024.0);
        row.detail = "median of " + std::to_string(runs) + ", " + std::to_string(expectedPictures) +
                     " PNGs each; peak RSS " + peak + " MB";
        if (!trap.requests().empty()) row.detail += "; web requests: " + ProgramRuns::describeRequests(trap.requests());
    })};
}

}  // namespace tallyglass::bench
