/*
 * Keeps the SQLite activity index. Opening creates the file itself with mode 0600 and checks its
 * application id and user_version; a foreign or damaged file is set aside and rebuilt. The
 * prepared statements are built once per open. Between begin and commit, addCall folds calls into
 * memory: pending_ holds new keys, recent_ holds the last sixteen known ones, and dayDeltas_ holds
 * the per-day sums. Every read, and saveFile, first writes the held calls so they are counted.
 * commit writes the calls, then the day deltas, commits, and truncates the write-ahead log once it
 * is large; rollback drops everything held.
 */
#include "activity/ActivityIndex.h"

#include "activity/LogTime.h"
#include "auth/PrivateFiles.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace tallyglass {

namespace {

// "TGAI": marks the file as this program's activity index.
constexpr std::int64_t applicationID = 0x54474149;
// Size of the ring of recently found calls that addCall checks before querying the calls table.
constexpr std::size_t recentCalls = 16;
// Sixty seconds of waiting on another connection's lock; commit drops this to zero around its
// checkpoint.
constexpr int busyMilliseconds = 60000;
// SQLite's own checkpoint threshold (4 MB of 4 kB pages).
constexpr int walFoldPages = 1000;
// New calls held in memory before they are written (some 3 MB at most).
constexpr std::size_t pendingLimit = 8192;

// The days rows hold running sums equal to the calls grouped by (day, tool, project, model).
// copies lists the files other than a call's owner that also hold that call.
const char* const schema = R"sql(
CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE files(
  id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, tool INTEGER NOT NULL,
  device INTEGER NOT NULL, inode INTEGER NOT NULL, size INTEGER NOT NULL, modified INTEGER NOT NULL,
  offset INTEGER NOT NULL, head_hash INTEGER NOT NULL, head_length INTEGER NOT NULL, state TEXT NOT NULL);
CREATE TABLE calls(
  key INTEGER PRIMARY KEY, file INTEGER NOT NULL, origin INTEGER NOT NULL, tool INTEGER NOT NULL,
  time INTEGER NOT NULL, day INTEGER NOT NULL, project TEXT NOT NULL, session TEXT NOT NULL, model TEXT NOT NULL,
  input INTEGER NOT NULL, write5m INTEGER NOT NULL, write1h INTEGER NOT NULL, cache_read INTEGER NOT NULL,
  output INTEGER NOT NULL, reasoning INTEGER NOT NULL);
CREATE INDEX calls_by_file ON calls(file);
CREATE INDEX calls_by_time ON calls(time);
CREATE TABLE copies(key INTEGER NOT NULL, file INTEGER NOT NULL, PRIMARY KEY(key, file)) WITHOUT ROWID;
CREATE INDEX copies_by_file ON copies(file);
CREATE TABLE days(
  day INTEGER NOT NULL, tool INTEGER NOT NULL, project TEXT NOT NULL, model TEXT NOT NULL,
  input INTEGER NOT NULL, write5m INTEGER NOT NULL, write1h INTEGER NOT NULL, cache_read INTEGER NOT NULL,
  output INTEGER NOT NULL, reasoning INTEGER NOT NULL, calls INTEGER NOT NULL,
  PRIMARY KEY(day, tool, project, model)) WITHOUT ROWID;
)sql";

// What the days were computed in: the zone's names and offsets in winter and summer. A
// different zone (a move, a laptop taken abroad) regroups the calls into its days.
std::string zoneSignature() {
    // Probes noon on January 1 and July 1 of this year, so a zone with summer time gives two
    // differing parts, for example "CET3600;CEST7200;".
    std::string signature;
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    for (int month : {0, 6}) {
        std::tm probe{};
        probe.tm_year = today.tm_year;
        probe.tm_mon = month;
        probe.tm_mday = 1;
        probe.tm_hour = 12;
        // -1 lets mktime decide whether summer time applies on that date.
        probe.tm_isdst = -1;
        const std::time_t t = mktime(&probe);
        std::tm local{};
        localtime_r(&t, &local);
        signature += std::string(local.tm_zone ? local.tm_zone : "?") + std::to_string(local.tm_gmtoff) + ";";
    }
    return signature;
}

// Reads six consecutive columns starting at first, in the order input, write5m, write1h,
// cache_read, output, reasoning, which is the order bindTokens uses; first = 4 reads columns 4 to
// 9.
TokenCounts tokensAt(const SqliteStatement& s, int first) {
    return {s.integer(first),     s.integer(first + 1), s.integer(first + 2),
            s.integer(first + 3), s.integer(first + 4), s.integer(first + 5)};
}

void bindTokens(SqliteStatement& s, int first, const TokenCounts& t) {
    s.bind(first, t.input)
        .bind(first + 1, t.cacheWrite5m)
        .bind(first + 2, t.cacheWrite1h)
        .bind(first + 3, t.cacheRead)
        .bind(first + 4, t.output)
        .bind(first + 5, t.reasoning);
}

// SQLite integers are signed, so a key above 2^63 is stored as a negative value; flushPending
// sorts by this same form.
std::int64_t asRow(std::uint64_t key) { return static_cast<std::int64_t>(key); }

}  // namespace

ActivityIndex::ActivityIndex(const std::filesystem::path& file) { openOrSetAside(file); }

// The prepared statements are destroyed before their connection is closed.
ActivityIndex::~ActivityIndex() {
    findCall_.reset();
    insertCall_.reset();
    updateCall_.reset();
    insertCopy_.reset();
    upsertDay_.reset();
    insertFile_.reset();
    updateFile_.reset();
    sqlite3_close_v2(db_);
}

std::filesystem::path ActivityIndex::defaultFile() {
    std::filesystem::path cache;
    // The variable is used only when it holds an absolute path; an empty or relative value falls
    // back to ~/.cache.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        cache = xdg;
    } else {
        cache = PrivateFiles::homeFolder() / ".cache";
    }
    return cache / "tallyglass" / "activity.sqlite";
}

std::filesystem::path ActivityIndex::setAsideFile(const std::filesystem::path& file) {
    return std::filesystem::path(file.string() + ".old");
}

// Errors are ignored, so a missing journal file does not stop the others; on POSIX the rename
// replaces an earlier ".old" file.
void ActivityIndex::setAside(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::rename(file, setAsideFile(file), ignored);
    std::filesystem::remove(file.string() + "-wal", ignored);
    std::filesystem::remove(file.string() + "-shm", ignored);
}

void ActivityIndex::openOrSetAside(const std::filesystem::path& file) {
    if (!PrivateFiles::ensureFolder(file.parent_path()))
        throw ActivityIndexError("activity index: cannot make the folder " + file.parent_path().string(), false);
    try {
        // openAt returns false for a file with another application id or version. An error marked
        // damaged (a link, a non-regular file) falls through to one rebuild; any other error
        // propagates.
        if (openAt(file)) return;
    } catch (const ActivityIndexError& error) {
        if (!error.damaged()) throw;
    }
    // Not ours, damaged, or of another version: out of the way, and a fresh one.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    setAside(file);
    // A second failure is final: a false return throws here, and an exception propagates.
    if (!openAt(file)) throw ActivityIndexError("activity index: a new index could not be made", false);
}

bool ActivityIndex::openAt(const std::filesystem::path& file) {
    // Created 0600 by us before SQLite sees it; its journal files take the same mode.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (errno == ELOOP) throw ActivityIndexError("activity index: " + file.string() + " is a link", true);
        throw ActivityIndexError("activity index: cannot open " + file.string() + ": " + std::strerror(errno), false);
    }
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // An existing file with any group or other permission bits is tightened to 0600.
    if (regular && (info.st_mode & 077)) fchmod(fd, 0600);
    ::close(fd);
    if (!regular) throw ActivityIndexError("activity index: " + file.string() + " is not a regular file", true);

    // One thread at a time uses an index (it is not shared), so SQLite's own locking of
    // the connection is only cost: a first scan makes hundreds of thousands of calls.
    const int code = sqlite3_open_v2(file.c_str(), &db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) sqliteFail(db_, code, "opening");
    // A first scan of a large folder holds the write lock for seconds; another
    // process (the command line beside the tray) waits for it rather than failing.
    sqlite3_busy_timeout(db_, busyMilliseconds);
    // Each scan opens and closes the index; a checkpoint at every close would sync the
    // file twice per scan, which costs more than a small scan's work. The log stays
    // beside the file and commit() folds it in once it has grown.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // After each commit the hook stores the log's page count in walPages_, which commit compares
    // with walFoldPages.
    sqlite3_wal_hook(
        db_,
        [](void* pages, sqlite3*, const char*, int count) {
            *static_cast<int*>(pages) = count;
            return SQLITE_OK;
        },
        &walPages_);

    // A file just created by the open above reads zero for all three.
    std::int64_t app = 0, version = 0, tables = 0;
    {
        SqliteStatement a(db_, "PRAGMA application_id");
        if (a.step()) app = a.integer(0);
        SqliteStatement v(db_, "PRAGMA user_version");
        if (v.step()) version = v.integer(0);
        SqliteStatement t(db_, "SELECT count(*) FROM sqlite_schema");
        if (t.step()) tables = t.integer(0);
    }
    // A new, empty file: it is switched to WAL and the schema is built.
    if (app == 0 && version == 0 && tables == 0) {
        sqliteExec(db_, "PRAGMA journal_mode=WAL");
        createSchema();
    } else if (app != applicationID || version != schemaVersion) {
        // Another program's or another version's file; openOrSetAside sets it aside.
        return false;
    } else {
        sqliteExec(db_, "PRAGMA journal_mode=WAL");
    }
    // A crash loses at most the last scan's changes, which the next scan reads again.
    sqliteExec(db_, "PRAGMA synchronous=NORMAL");
    prepare();
    followTimeZone();
    return true;
}

// Runs in one immediate transaction, so a crash leaves either no tables, which the next open
// treats as new, or the full schema with its id, version and zone.
void ActivityIndex::createSchema() {
    sqliteExec(db_, "BEGIN IMMEDIATE");
    sqliteExec(db_, schema);
    sqliteExec(db_, ("PRAGMA application_id=" + std::to_string(applicationID)).c_str());
    sqliteExec(db_, ("PRAGMA user_version=" + std::to_string(schemaVersion)).c_str());
    SqliteStatement zone(db_, "INSERT INTO meta(name, value) VALUES('zone', ?)");
    zone.bind(1, zoneSignature()).run();
    sqliteExec(db_, "COMMIT");
}

void ActivityIndex::prepare() {
    findCall_ = std::make_unique<SqliteStatement>(
        db_,
        "SELECT file, day, tool, project, model, input, write5m, write1h, cache_read, output, reasoning "
        "FROM calls WHERE key = ?");
    insertCall_ = std::make_unique<SqliteStatement>(
        db_,
        "INSERT INTO calls(key, file, origin, tool, time, day, project, session, model, input, write5m, write1h, "
        "cache_read, output, reasoning) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    updateCall_ = std::make_unique<SqliteStatement>(
        db_, "UPDATE calls SET input=?, write5m=?, write1h=?, cache_read=?, output=?, reasoning=? WHERE key = ?");
    insertCopy_ = std::make_unique<SqliteStatement>(db_, "INSERT OR IGNORE INTO copies(key, file) VALUES(?, ?)");
    upsertDay_ = std::make_unique<SqliteStatement>(
        db_,
        "INSERT INTO days(day, tool, project, model, input, write5m, write1h, cache_read, output, reasoning, calls) "
        "VALUES(?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(day, tool, project, model) DO UPDATE SET "
        "input=input+excluded.input, write5m=write5m+excluded.write5m, write1h=write1h+excluded.write1h, "
        "cache_read=cache_read+excluded.cache_read, output=output+excluded.output, "
        "reasoning=reasoning+excluded.reasoning, calls=calls+excluded.calls");
    insertFile_ =
        std::make_unique<SqliteStatement>(db_,
                                          "INSERT INTO files(path, tool, device, inode, size, modified, "
                                          "offset, head_hash, head_length, state) VALUES(?,?,?,?,?,?,?,?,?,?)");
    updateFile_ = std::make_unique<SqliteStatement>(db_,
                                                    "UPDATE files SET path=?, tool=?, device=?, inode=?, size=?, "
                                                    "modified=?, offset=?, head_hash=?, head_length=?, state=? "
                                                    "WHERE id=?");
    // An empty slot has file 0, and addCall skips such slots.
    recent_.assign(recentCalls, Recent{});
}

void ActivityIndex::followTimeZone() {
    const std::string now = zoneSignature();
    std::string stored;
    {
        SqliteStatement get(db_, "SELECT value FROM meta WHERE name='zone'");
        if (get.step()) stored = get.text(0);
    }
    // Same zone as when the days were computed, so no work is needed.
    if (stored == now) return;
    // The days were another zone's: every call's day again, and the per-day sums anew.
    sqliteExec(db_, "BEGIN IMMEDIATE");
    try {
        {
            // Each call's day is recomputed from its stored time in the current zone.
            SqliteStatement all(db_, "SELECT key, time FROM calls");
            SqliteStatement set(db_, "UPDATE calls SET day=? WHERE key=?");
            while (all.step()) set.bind(1, localDay(all.integer(1))).bind(2, all.integer(0)).run();
        }
        // The days table is rebuilt from the calls, so its sums match the new days exactly.
        sqliteExec(db_,
                   "DELETE FROM days; INSERT INTO days SELECT day, tool, project, model, sum(input), sum(write5m), "
                   "sum(write1h), sum(cache_read), sum(output), sum(reasoning), count(*) FROM calls "
                   "GROUP BY day, tool, project, model");
        SqliteStatement zone(db_, "INSERT OR REPLACE INTO meta(name, value) VALUES('zone', ?)");
        zone.bind(1, now).run();
        sqliteExec(db_, "COMMIT");
    } catch (...) {
        // The rollback keeps the old days and zone, so the next open tries the regrouping again.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// IMMEDIATE takes the write lock at once, so waiting on another process happens here, under the
// busy timeout.
void ActivityIndex::begin() { sqliteExec(db_, "BEGIN IMMEDIATE"); }

void ActivityIndex::commit() {
    // Calls first, then the day deltas that were counted when those calls were added; both go in
    // the same transaction.
    flushPending();
    flushDays();
    sqliteExec(db_, "COMMIT");
    // Below 1000 pages the log is left as it is.
    if (walPages_ < walFoldPages) return;
    // Folded in and emptied, because every open reads all of the log's valid pages: a
    // log left long (a first scan's) would slow each later scan. Another process reading
    // just now makes this wait for a later commit rather than block.
    walPages_ = 0;
    // A zero timeout makes the checkpoint give up rather than wait while another process holds the
    // database.
    sqlite3_busy_timeout(db_, 0);
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db_, busyMilliseconds);
}

// Everything held in memory is dropped, so nothing from the failed transaction is written by a
// later flush.
void ActivityIndex::rollback() {
    pending_.clear();
    dayDeltas_.clear();
    removed_ = false;
    recent_.assign(recentCalls, Recent{});
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::vector<ActivityIndex::File> ActivityIndex::files() {
    flushPending();
    std::vector<File> rows;
    SqliteStatement s(db_,
                      "SELECT id, path, tool, device, inode, size, modified, offset, head_hash, head_length, state "
                      "FROM files");
    while (s.step()) {
        File f;
        f.id = s.integer(0);
        f.path = s.text(1);
        f.tool = static_cast<ActivityTool>(s.integer(2));
        f.device = static_cast<std::uint64_t>(s.integer(3));
        f.inode = static_cast<std::uint64_t>(s.integer(4));
        f.size = s.integer(5);
        f.modified = s.integer(6);
        f.offset = s.integer(7);
        f.headHash = static_cast<std::uint64_t>(s.integer(8));
        f.headLength = s.integer(9);
        f.state = s.text(10);
        rows.push_back(std::move(f));
    }
    return rows;
}

std::int64_t ActivityIndex::saveFile(const File& f) {
    // Held calls are written first, under pendingFile_, before any file row changes.
    flushPending();
    // id 0 inserts and the new id comes from sqlite3_last_insert_rowid; any other id updates that
    // row, bound as the eleventh value.
    SqliteStatement& s = f.id == 0 ? *insertFile_ : *updateFile_;
    s.bind(1, f.path)
        .bind(2, static_cast<std::int64_t>(f.tool))
        .bind(3, static_cast<std::int64_t>(f.device))
        .bind(4, static_cast<std::int64_t>(f.inode))
        .bind(5, f.size)
        .bind(6, f.modified)
        .bind(7, f.offset)
        .bind(8, static_cast<std::int64_t>(f.headHash))
        .bind(9, f.headLength)
        .bind(10, f.state);
    if (f.id != 0) s.bind(11, f.id);
    s.run();
    return f.id != 0 ? f.id : sqlite3_last_insert_rowid(db_);
}

// Deltas accumulate per key until flushDays. A call added and then removed in the same transaction
// nets zero tokens and zero calls.
void ActivityIndex::changeDay(const DayKey& key, const TokenCounts& tokens, std::int64_t calls) {
    auto& delta = dayDeltas_[key];
    delta.tokens += tokens;
    delta.calls += calls;
}

// One upsert per key adds the delta to the stored sums; stored input 500 and calls 3, plus a delta
// of -200 and -1, gives 300 and 2.
void ActivityIndex::flushDays() {
    for (const auto& [key, delta] : dayDeltas_) {
        const auto& [day, tool, project, model] = key;
        upsertDay_->bind(1, day).bind(2, tool).bind(3, project).bind(4, model);
        bindTokens(*upsertDay_, 5, delta.tokens);
        upsertDay_->bind(11, delta.calls);
        upsertDay_->run();
    }
    dayDeltas_.clear();
    // Rows a removal emptied carry nothing; only a removal can empty one, and the look
    // through the whole table is spared to the scans that only add.
    if (removed_) sqliteExec(db_, "DELETE FROM days WHERE calls <= 0");
    removed_ = false;
}

// Checks three places in turn: the held new calls, the recent ring, and then the calls table; only
// a key found in none of them counts as new.
void ActivityIndex::addCall(std::int64_t fileID, const UsageCall& call) {
    const std::uint64_t key = call.key;
    // pending_ holds the calls of one file only, because flushPending binds pendingFile_ to every
    // row; switching files writes the previous file's calls first.
    if (fileID != pendingFile_) flushPending();
    // A call first seen in this stretch of the file: its further lines merge here.
    if (auto it = pending_.find(key); it != pending_.end()) {
        Pending& p = it->second;
        // Each token kind keeps its larger value. Held output 40 and a new line's output 55 give
        // output 55, so 15 is added to the day with no new call.
        const TokenCounts merged = TokenCounts::largest(p.call.tokens, call.tokens);
        if (merged != p.call.tokens) {
            TokenCounts grown = merged;
            grown -= p.call.tokens;
            changeDay(DayKey{p.day, static_cast<int>(p.call.tool), p.call.project, p.call.model}, grown, 0);
            p.call.tokens = merged;
        }
        return;
    }
    // A hit here was found in the table earlier, so the update goes straight to its row.
    for (auto& r : recent_) {
        if (r.key != key || r.file == 0) continue;
        const TokenCounts merged = TokenCounts::largest(r.tokens, call.tokens);
        if (merged != r.tokens) {
            // What the look-up below would find: the row as this cache last wrote it.
            bindTokens(*updateCall_, 1, merged);
            updateCall_->bind(7, asRow(key)).run();
            TokenCounts grown = merged;
            grown -= r.tokens;
            changeDay(r.day, grown, 0);
            r.tokens = merged;
        }
        // A copy is recorded only for a file other than the owner; INSERT OR IGNORE makes a repeat
        // harmless.
        if (r.file != fileID) insertCopy_->bind(1, asRow(key)).bind(2, fileID).run();
        return;
    }

    findCall_->bind(1, asRow(key));
    if (findCall_->step()) {
        const std::int64_t owner = findCall_->integer(0);
        DayKey day{static_cast<int>(findCall_->integer(1)), static_cast<int>(findCall_->integer(2)), findCall_->text(3),
                   findCall_->text(4)};
        const TokenCounts old = tokensAt(*findCall_, 5);
        // Reset after its columns are read, so the statement can be bound again on the next call.
        findCall_->reset();
        const TokenCounts merged = TokenCounts::largest(old, call.tokens);
        if (merged != old) {
            bindTokens(*updateCall_, 1, merged);
            updateCall_->bind(7, asRow(key)).run();
            TokenCounts grown = merged;
            grown -= old;
            changeDay(day, grown, 0);
        }
        if (owner != fileID) insertCopy_->bind(1, asRow(key)).bind(2, fileID).run();
        // The ring overwrites its oldest slot: the seventeenth entry lands in slot 0. Only calls
        // found in the table enter it; new ones stay in pending_.
        recent_[recentNext_++ % recentCalls] = Recent{key, owner, merged, std::move(day)};
        return;
    }
    findCall_->reset();

    // New: held until the file's stretch ends, so its repeated lines cost no statement.
    const int day = localDay(call.epochSeconds);
    changeDay(DayKey{day, static_cast<int>(call.tool), call.project, call.model}, call.tokens, 1);
    pendingFile_ = fileID;
    pending_.emplace(key, Pending{call, day});
    // A cap on memory: at 8192 held calls they are written early, and the same file's later lines
    // then reach them through the table.
    if (pending_.size() >= pendingLimit) flushPending();
}

void ActivityIndex::flushPending() {
    if (pending_.empty()) return;
    // In key order: neighbouring rows of the table's tree, fewer pages touched.
    std::vector<const std::pair<const std::uint64_t, Pending>*> order;
    order.reserve(pending_.size());
    for (const auto& entry : pending_) order.push_back(&entry);
    // Sorted by the signed stored form, the order of the table's rowids.
    std::sort(order.begin(), order.end(),
              [](const auto* a, const auto* b) { return asRow(a->first) < asRow(b->first); });
    for (const auto* entry : order) {
        const UsageCall& call = entry->second.call;
        insertCall_->bind(1, asRow(entry->first))
            .bind(2, pendingFile_)
            .bind(3, static_cast<std::int64_t>(call.origin))
            .bind(4, static_cast<std::int64_t>(call.tool))
            .bind(5, call.epochSeconds)
            .bind(6, entry->second.day)
            .bind(7, call.project)
            .bind(8, call.session)
            .bind(9, call.model);
        bindTokens(*insertCall_, 10, call.tokens);
        insertCall_->run();
    }
    pending_.clear();
}

// When a copy exists, ownership moves to that file and its copy row is dropped; the call's tokens
// and day are unchanged. Otherwise its tokens and its one call are subtracted from its day.
void ActivityIndex::removeCall(std::int64_t key, std::int64_t fileID) {
    // A copy in another file keeps the call alive under a new owner.
    SqliteStatement copy(db_, "SELECT file FROM copies WHERE key=? AND file<>? LIMIT 1");
    copy.bind(1, key).bind(2, fileID);
    if (copy.step()) {
        const std::int64_t heir = copy.integer(0);
        copy.reset();
        SqliteStatement move(db_, "UPDATE calls SET file=? WHERE key=?");
        move.bind(1, heir).bind(2, key).run();
        SqliteStatement drop(db_, "DELETE FROM copies WHERE key=? AND file=?");
        drop.bind(1, key).bind(2, heir).run();
        return;
    }
    copy.reset();
    SqliteStatement get(db_,
                        "SELECT day, tool, project, model, input, write5m, write1h, cache_read, output, reasoning "
                        "FROM calls WHERE key=?");
    get.bind(1, key);
    if (get.step()) {
        const DayKey day{static_cast<int>(get.integer(0)), static_cast<int>(get.integer(1)), get.text(2), get.text(3)};
        TokenCounts gone;
        // gone starts at zero, so this yields the negated old counts.
        gone -= tokensAt(get, 4);
        changeDay(day, gone, -1);
        removed_ = true;
    }
    get.reset();
    SqliteStatement drop(db_, "DELETE FROM calls WHERE key=?");
    drop.bind(1, key).run();
}

// recent_ is emptied because its owners and tokens may no longer match the rows after removals.
void ActivityIndex::forgetFile(std::int64_t id, bool keepRow) {
    flushPending();
    recent_.assign(recentCalls, Recent{});
    std::vector<std::int64_t> owned;
    {
        // Keys are collected before removeCall changes the calls table.
        SqliteStatement s(db_, "SELECT key FROM calls WHERE file=?");
        s.bind(1, id);
        while (s.step()) owned.push_back(s.integer(0));
    }
    for (auto key : owned) removeCall(key, id);
    // The copies this file held of other files' calls are dropped as well.
    SqliteStatement copies(db_, "DELETE FROM copies WHERE file=?");
    copies.bind(1, id).run();
    if (!keepRow) {
        SqliteStatement row(db_, "DELETE FROM files WHERE id=?");
        row.bind(1, id).run();
    }
}

// Only owned calls of this origin are removed; this file's copy rows stay.
void ActivityIndex::forgetOrigin(std::int64_t id, CallOrigin origin) {
    flushPending();
    recent_.assign(recentCalls, Recent{});
    std::vector<std::int64_t> owned;
    {
        SqliteStatement s(db_, "SELECT key FROM calls WHERE file=? AND origin=?");
        s.bind(1, id).bind(2, static_cast<std::int64_t>(origin));
        while (s.step()) owned.push_back(s.integer(0));
    }
    for (auto key : owned) removeCall(key, id);
}

std::vector<ActivityIndex::DayRow> ActivityIndex::days(int fromDay, std::optional<ActivityTool> tool) {
    flushPending();
    std::vector<DayRow> rows;
    SqliteStatement s(db_,
                      "SELECT day, tool, project, model, input, write5m, write1h, cache_read, output, reasoning, calls "
                      "FROM days WHERE day >= ? AND (? < 0 OR tool = ?) ORDER BY day, tool, project, model");
    // -1 makes "? < 0" true, so every tool matches; a tool's own value selects only its rows.
    const std::int64_t which = tool ? static_cast<std::int64_t>(*tool) : -1;
    s.bind(1, fromDay).bind(2, which).bind(3, which);
    while (s.step()) {
        DayRow r;
        r.day = static_cast<int>(s.integer(0));
        r.tool = static_cast<ActivityTool>(s.integer(1));
        r.project = s.text(2);
        r.model = s.text(3);
        r.tokens = tokensAt(s, 4);
        r.calls = s.integer(10);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<ActivityIndex::SessionRow> ActivityIndex::sessions(int fromDay, std::optional<ActivityTool> tool) {
    flushPending();
    std::vector<SessionRow> rows;
    // A session keeps to one folder and nearly always one model; of several, one is named.
    SqliteStatement s(db_,
                      "SELECT tool, session, max(project), max(model), min(day), max(day), sum(input), sum(write5m), "
                      "sum(write1h), sum(cache_read), sum(output), sum(reasoning), count(*) FROM calls "
                      "WHERE day >= ? AND (? < 0 OR tool = ?) GROUP BY tool, session ORDER BY min(time)");
    const std::int64_t which = tool ? static_cast<std::int64_t>(*tool) : -1;
    s.bind(1, fromDay).bind(2, which).bind(3, which);
    while (s.step()) {
        SessionRow r;
        r.tool = static_cast<ActivityTool>(s.integer(0));
        r.session = s.text(1);
        r.project = s.text(2);
        r.model = s.text(3);
        r.firstDay = static_cast<int>(s.integer(4));
        r.lastDay = static_cast<int>(s.integer(5));
        r.tokens = tokensAt(s, 6);
        r.calls = s.integer(12);
        rows.push_back(std::move(r));
    }
    return rows;
}

TokenCounts ActivityIndex::tokensSince(std::int64_t epochSeconds, std::optional<ActivityTool> tool) {
    flushPending();
    // coalesce turns the NULL sums of an empty match into zeros.
    SqliteStatement s(db_,
                      "SELECT coalesce(sum(input),0), coalesce(sum(write5m),0), coalesce(sum(write1h),0), "
                      "coalesce(sum(cache_read),0), coalesce(sum(output),0), coalesce(sum(reasoning),0) FROM calls "
                      "WHERE time >= ? AND (? < 0 OR tool = ?)");
    const std::int64_t which = tool ? static_cast<std::int64_t>(*tool) : -1;
    s.bind(1, epochSeconds).bind(2, which).bind(3, which);
    return s.step() ? tokensAt(s, 0) : TokenCounts{};
}

}  // namespace tallyglass

namespace tallyglass {

std::vector<std::int64_t> ActivityIndex::tokenBuckets(std::int64_t start, std::int64_t seconds, int count,
                                                      std::optional<ActivityTool> tool) {
    flushPending();
    // A negative count gives an empty vector, and the SQL range is empty too; buckets with no
    // calls stay 0.
    std::vector<std::int64_t> buckets(static_cast<std::size_t>(std::max(count, 0)), 0);
    // Integer division places each call in its bucket. With start 1000 and seconds 3600, a call at
    // 8300 gives (8300 - 1000) / 3600 = 2, so it goes to bucket 2.
    SqliteStatement s(db_,
                      "SELECT (time - ?1) / ?2, sum(input + write5m + write1h + cache_read + output + reasoning) "
                      "FROM calls WHERE time >= ?1 AND time < ?1 + ?2 * ?3 AND (?4 < 0 OR tool = ?4) "
                      "GROUP BY (time - ?1) / ?2");
    s.bind(1, start).bind(2, seconds).bind(3, static_cast<std::int64_t>(count));
    s.bind(4, tool ? static_cast<std::int64_t>(*tool) : std::int64_t{-1});
    while (s.step()) {
        const std::int64_t at = s.integer(0);
        // Indexes are checked against count before being written.
        if (at >= 0 && at < count) buckets[static_cast<std::size_t>(at)] = s.integer(1);
    }
    return buckets;
}

}  // namespace tallyglass
