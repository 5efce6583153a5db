#pragma once

#include "activity/ActivityTool.h"
#include "activity/SqliteStatement.h"
#include "activity/TokenCounts.h"
#include "activity/UsageCall.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace tallyglass {

// The persistent index of the tools' logs: an SQLite database (mode 0600) holding, per
// log file, how far it was read and how to tell it was replaced; per call (by its
// de-duplication key) its time, day, project, session, model and token kinds; and per
// (local day, tool, project, model) the summed kinds, kept up to date as calls come and
// go. No text of a prompt or reply is ever stored: a call's ids are kept only as a hash.
//
// Each call has one owning file, the first it was seen in; a copy of the call in another
// file (a resumed session's) is remembered, so when the owner is deleted the copy takes
// over rather than the call vanishing.
//
// A database that is not ours, is damaged, or was written by another version is set
// aside (renamed "<file>.old") and a new one is built: it is a cache of what the logs
// say, so nothing is lost.
//
// An instance is used by one thread at a time (its connection does no locking of its
// own); each thread or process opens its own.
class ActivityIndex {
public:
    static constexpr int schemaVersion = 1;

    struct File {
        std::int64_t id = 0;
        std::string path;
        ActivityTool tool = ActivityTool::claude;
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, modified = 0;  // modified: nanoseconds
        std::int64_t offset = 0;              // just past the last complete line read
        std::uint64_t headHash = 0;           // hash of the first headLength bytes
        std::int64_t headLength = 0;
        std::string state;  // the reader's state (Codex)
    };

    struct DayRow {
        int day = 0;
        ActivityTool tool = ActivityTool::claude;
        std::string project, model;
        TokenCounts tokens;
        std::int64_t calls = 0;
    };

    struct SessionRow {
        ActivityTool tool = ActivityTool::claude;
        std::string session, project, model;
        int firstDay = 0, lastDay = 0;
        TokenCounts tokens;
        std::int64_t calls = 0;
    };

    // Opens the index at `file`, creating it (and its folder, 0700) when missing; a
    // foreign, damaged or other-version file is set aside first. Throws
    // ActivityIndexError when no index can be had at all (a folder that cannot be written).
    explicit ActivityIndex(const std::filesystem::path& file);
    ~ActivityIndex();
    ActivityIndex(const ActivityIndex&) = delete;
    ActivityIndex& operator=(const ActivityIndex&) = delete;

    // $XDG_CACHE_HOME/tallyglass/activity.sqlite (else ~/.cache/…).
    static std::filesystem::path defaultFile();
    // Where a set-aside index goes.
    static std::filesystem::path setAsideFile(const std::filesystem::path& file);
    // Renames a damaged index (and its journal files) out of the way.
    static void setAside(const std::filesystem::path& file);

    // Changes happen inside one transaction, which other processes wait for.
    void begin();
    void commit();
    void rollback();

    std::vector<File> files();
    // Inserts (id 0) or updates a file's row; returns its id.
    std::int64_t saveFile(const File& file);
    // Takes a file's calls out (a copy elsewhere takes a call over) and, unless `keepRow`,
    // its row: for a file that vanished, or one about to be re-read from its start.
    void forgetFile(std::int64_t id, bool keepRow);
    // Takes out the calls of one origin that a file owns (see CodexRolloutReader).
    void forgetOrigin(std::int64_t id, CallOrigin origin);

    // Counts a call seen in file `fileID`: a new key adds it; a known key keeps each
    // token kind's larger value.
    void addCall(std::int64_t fileID, const UsageCall& call);

    // Rows of the per-day table from `fromDay` on (YYYYMMDD), of one tool or all.
    std::vector<DayRow> days(int fromDay, std::optional<ActivityTool> tool);
    // Per session, from the calls themselves.
    std::vector<SessionRow> sessions(int fromDay, std::optional<ActivityTool> tool);
    // Total tokens per `seconds`-long bucket, `count` of them from `start` on.
    std::vector<std::int64_t> tokenBuckets(std::int64_t start, std::int64_t seconds, int count,
                                           std::optional<ActivityTool> tool);
    // Tokens of calls at or after `epochSeconds` (a quota window's start).
    TokenCounts tokensSince(std::int64_t epochSeconds, std::optional<ActivityTool> tool);

private:
    using DayKey = std::tuple<int, int, std::string, std::string>;
    struct DayDelta {
        TokenCounts tokens;
        std::int64_t calls = 0;
    };

    void openOrSetAside(const std::filesystem::path& file);
    bool openAt(const std::filesystem::path& file);
    void createSchema();
    void prepare();
    void followTimeZone();
    void flushDays();
    void removeCall(std::int64_t key, std::int64_t fileID);
    void changeDay(const DayKey& key, const TokenCounts& tokens, std::int64_t calls);

    sqlite3* db_ = nullptr;
    std::map<DayKey, DayDelta> dayDeltas_;
    // The last calls added: one response's several lines follow each other, and this
    // spares their repeated look-ups.
    struct Recent {
        std::uint64_t key = 0;
        std::int64_t file = 0;
        TokenCounts tokens;
        DayKey day;
    };
    std::vector<Recent> recent_;
    std::size_t recentNext_ = 0;

    // New calls not yet written, all of file pendingFile_ (see addCall).
    struct Pending {
        UsageCall call;
        int day = 0;
    };
    std::unordered_map<std::uint64_t, Pending> pending_;
    std::int64_t pendingFile_ = 0;
    void flushPending();

    bool removed_ = false;  // a call was taken out in this transaction
    int walPages_ = 0;      // pages in the write-ahead log after the last commit

    std::unique_ptr<SqliteStatement> findCall_, insertCall_, updateCall_, insertCopy_, upsertDay_, insertFile_,
        updateFile_;
};

}  // namespace tallyglass
