#pragma once

#include "activity/ActivityIndex.h"
#include "activity/ActivityScanner.h"
#include "activity/ActivitySources.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace tallyglass::test {

// Sets the local time zone for the test's life (days are local days).
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

// A copy of the fixture corpus (tests/fixtures/activity) in a folder of the test's own,
// so a test may append to, replace or remove its files, and an index beside it.
struct ActivityCorpus {
    TemporaryFolder folder{"tallyglass-activity"};

    ActivityCorpus() {
        std::filesystem::copy(std::filesystem::path(TALLYGLASS_FIXTURES) / "activity", folder.path() / "logs",
                              std::filesystem::copy_options::recursive);
        // One time for every file, so the scan's order (oldest first, then by name) is
        // the same on every run.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(logs()))
            if (entry.is_regular_file())
                std::filesystem::last_write_time(entry.path(),
                                                 std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }

    std::filesystem::path logs() const { return folder.path() / "logs"; }
    std::filesystem::path indexFile() const { return folder.path() / "cache" / "activity.sqlite"; }

    ActivitySources sources() const {
        ActivitySources s;
        s.claudeProjects = logs() / "claude" / "projects";
        s.codexFolders = {logs() / "codex" / "sessions", logs() / "codex" / "archived_sessions"};
        return s;
    }

    ActivityScanner::Outcome scan() { return refreshActivityIndex(indexFile(), sources()); }
};

}  // namespace tallyglass::test
