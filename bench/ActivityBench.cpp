/*
 * Measures the activity index over a generated corpus kept under $TMPDIR, as four table rows built
 * in order. The corpus is made or reused once up front. If that fails, each row that needs it
 * rethrows the saved message, so the row is marked failed rather than the run stopping. The
 * first-scan row deletes the index, scans from nothing and stores the added peak memory in peakMB
 * for the second row. The two rescan rows reuse the index that scan left behind, so the rows must
 * run in this order.
 */
#include "ActivityBench.h"

#include "ActivityCorpus.h"

#include "activity/ActivityScanner.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace tallyglass::bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Elapsed wall time in fractional milliseconds, on the monotonic clock so clock changes don't skew
// it.
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// kB of a /proc/self/status field ("VmHWM", "VmRSS").
long statusKB(const std::string& field) {
    // Returns the number after "Field:" on the matching line, or 0 when the file or line is
    // absent; atol skips the padding and stops at " kB".
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Maps the corpus layout to the scanner's inputs: these paths must match where makeActivityCorpus
// writes its files.
ActivitySources sourcesUnder(const fs::path& root) {
    ActivitySources s;
    s.claudeProjects = root / "claude/projects";
    s.codexFolders = {root / "codex/sessions", root / "codex/archived_sessions"};
    return s;
}

}  // namespace

std::vector<BenchRow> activityRows() {
    std::int64_t megabytes = 1024;
    // The size floor is 16 MB, so a smaller or non-numeric value (atol gives 0) still yields a
    // corpus.
    if (const char* size = std::getenv("TALLYGLASS_BENCH_ACTIVITY_MB")) megabytes = std::max(16L, std::atol(size));
    const fs::path tmp = std::getenv("TMPDIR") ? fs::path(std::getenv("TMPDIR")) : fs::path("/tmp");
    const fs::path root = tmp / "tallyglass-activity-corpus";
    const fs::path index = tmp / "tallyglass-activity-bench.sqlite";

    std::int64_t corpusBytes = 0;
    std::vector<BenchRow> rows;
    std::string corpusFailure;
    try {
        corpusBytes = makeActivityCorpus(root, megabytes << 20);
    } catch (const std::exception& error) {
        corpusFailure = error.what();
    }
    const std::string corpus = std::to_string(corpusBytes >> 20) + " MB in the tools' formats, page cache warm";

    double peakMB = 0;
    rows.push_back(measuredRow("activity: first scan", 400, " MB/s", [&](BenchRow& row) {
        if (!corpusFailure.empty()) throw std::runtime_error(corpusFailure);
        // The index and SQLite's write-ahead sidecar files are removed so the scan builds
        // everything from scratch.
        fs::remove(index);
        fs::remove(index.string() + "-wal");
        fs::remove(index.string() + "-shm");
        // Read once so the figure is the parser's and the index's, not the disk's.
        makeActivityCorpus(root, megabytes << 20);
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<char> chunk(1 << 20);
            // Each file is read in 1 MiB chunks and discarded; the gcount test also counts the
            // last, short chunk.
            while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
            }
        }
        resetPeak();
        const long before = statusKB("VmRSS");
        const auto start = Clock::now();
        const auto outcome = refreshActivityIndex(index, sourcesUnder(root));
        const double ms = msSince(start);
        // resetPeak set the high-water mark to the resident size read just after it, so the
        // difference is what the scan added.
        peakMB = static_cast<double>(statusKB("VmHWM") - before) / 1024.0;
        // Megabytes per second of bytes the scan read: 1024 MiB in 2500 ms gives 409.6.
        row.figure = static_cast<double>(outcome.bytesRead) / (1 << 20) / (ms / 1000);
        row.detail = corpus + ", one core: " + std::to_string(outcome.filesRead) + " files, " +
                     std::to_string(outcome.callsRead) + " calls in " + std::to_string(static_cast<int>(ms)) + " ms";
    }));
    rows.push_back(measuredRow("activity: peak added memory of the first scan", 20, " MB", [&](BenchRow& row) {
        // rows holds only the first-scan row here, since each row is pushed only after it has been
        // measured.
        if (peakMB <= 0 && rows.front().failure.size()) throw std::runtime_error("no first scan");
        row.figure = peakMB;
        row.detail = "resident high-water mark over the scan's start";
    }));
    rows.push_back(measuredRow("activity: rescan, nothing changed", 20, " ms", [&](BenchRow& row) {
        if (!corpusFailure.empty()) throw std::runtime_error(corpusFailure);
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            refreshActivityIndex(index, sourcesUnder(root));
            times.push_back(msSince(start));
        }
        std::sort(times.begin(), times.end());
        row.figure = times[2];
        row.detail = "median of 5, every file's stamp checked";
    }));
    rows.push_back(measuredRow("activity: rescan after 1 MB appended", 30, " ms", [&](BenchRow& row) {
        if (!corpusFailure.empty()) throw std::runtime_error(corpusFailure);
        // The corpus's first Claude file: f = 0 writes session 100000 in project 0.
        const fs::path file = root / "claude/projects/-home-dev-project0/sess-100000.jsonl";
        const auto original = fs::file_size(file);
        std::vector<double> times;
        for (int i = 0; i < 3; ++i) {
            std::ofstream(file, std::ios::binary | std::ios::app) << activityAppend(1000 + i);
            const auto start = Clock::now();
            const auto outcome = refreshActivityIndex(index, sourcesUnder(root));
            times.push_back(msSince(start));
            // Only the grown file should be reparsed; any other count means the rescan did more
            // than read the append.
            if (outcome.filesRead != 1) throw std::runtime_error("the append was not read alone");
        }
        std::sort(times.begin(), times.end());
        row.figure = times[1];
        row.detail = "median of 3 appends to one transcript";
        // The corpus is reused by the next run: as generated.
        fs::resize_file(file, original);
    }));
    return rows;
}

}  // namespace tallyglass::bench
