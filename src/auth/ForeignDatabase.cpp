#include "auth/ForeignDatabase.h"

#include "auth/LocalFile.h"
#include "auth/SQLiteFileHeader.h"
#include "auth/browsers/SQLiteReading.h"

#include <system_error>
#include <utility>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a read in place waits for the owner's own lock; the next refresh tries again.
constexpr int inPlaceBusyMilliseconds = 250;
// The deadline is looked at every so many virtual-machine steps. One step may build a
// value of up to Limits::valueBytes (a millisecond or so), so few steps lie between looks.
constexpr int progressSteps = 100;
// The tables read have a few dozen columns at most, and their CREATE statements a few KB.
constexpr int maximumColumns = 100;
constexpr int maximumStatementBytes = 100'000;

enum class Companion { missing, file, other };

Companion companion(const fs::path& path) {
    if (LocalFile::stampOf(path, LocalFile::Links::refuse)) return Companion::file;
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::not_found ? Companion::missing : Companion::other;
}

using Problem = ForeignDatabase::Problem;
using Failure = ForeignDatabase::Failure;

// The URI that reads the owner's live file without writing anything. SQLite's read-only
// mode alone would still create a -wal and a -shm file, or write its read marks into the
// owner's -shm. So: with the owner's WAL present its index is only read (readonly_shm),
// and the committed pages still in the WAL are seen (a WAL left by an owner that crashed
// too: SQLite rebuilds its index in memory). A WAL whose header SQLite rejects holds no
// page SQLite would read, and a reader that may not rebuild the index retries on it for
// ten seconds before giving up: that file, like no WAL at all, means the main file is
// the whole database, read as immutable (no locks, no WAL, no -shm).
std::variant<std::string, Problem> inPlaceURI(const fs::path& database) {
    const fs::path walFile = database.string() + "-wal";
    const Companion wal = companion(walFile);
    const Companion shm = companion(fs::path(database.string() + "-shm"));
    const Companion journal = companion(fs::path(database.string() + "-journal"));
    if (wal == Companion::other || shm == Companion::other || journal == Companion::other) {
        return Problem{Failure::companionNotAFile};
    }
    const bool liveWAL = wal == Companion::file && !SQLiteFileHeader::hasForeignHeader(walFile);
    // A rollback journal: a writer is (or was, and crashed) in the middle of a change that
    // an immutable read would see half done. A WAL without its index: the owner is opening
    // or closing it, and a read-only reader cannot make the index itself.
    if (journal == Companion::file || (liveWAL && shm == Companion::missing)) return Problem{Failure::busy};
    return SQLiteReading::fileURI(database, "ro") + (liveWAL ? "&readonly_shm=1" : "&immutable=1");
}

}  // namespace

struct ForeignDatabase::State {
    sqlite3* db = nullptr;
    Clock::time_point deadline{};

    ~State() {
        if (db) sqlite3_close_v2(db);
    }
};

namespace {

// Turns off whatever in a schema could run code of the file's author on a read, and caps
// what one statement may build.
void harden(sqlite3* db, const ForeignDatabase::Limits& limits) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, limits.valueBytes);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, maximumStatementBytes);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, maximumColumns);
    sqlite3_limit(db, SQLITE_LIMIT_EXPR_DEPTH, 100);
    sqlite3_limit(db, SQLITE_LIMIT_COMPOUND_SELECT, 8);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_TRIGGER_DEPTH, 1);
}

}  // namespace

ForeignDatabase::ForeignDatabase(std::unique_ptr<State> state) : state_(std::move(state)) {}
ForeignDatabase::ForeignDatabase(ForeignDatabase&&) noexcept = default;
ForeignDatabase& ForeignDatabase::operator=(ForeignDatabase&&) noexcept = default;
ForeignDatabase::~ForeignDatabase() = default;

std::variant<ForeignDatabase, ForeignDatabase::Problem> ForeignDatabase::open(const fs::path& database, Access access,
                                                                              Limits limits) {
    auto state = std::make_unique<State>();
    state->deadline = Clock::now() + limits.budget;

    std::string uri = SQLiteReading::fileURI(database, "ro");
    if (access == Access::inPlace) {
        auto placed = inPlaceURI(database);
        if (auto* problem = std::get_if<Problem>(&placed)) return *problem;
        uri = std::move(std::get<std::string>(placed));
    }
    // Before SQLite parses the schema, which it does whole on the first statement. (A
    // schema that only a live WAL holds is not counted: the deadline bounds its parse.)
    if (const auto entries = SQLiteFileHeader::schemaEntries(database, limits.schemaEntries);
        entries && *entries > limits.schemaEntries) {
        return Problem{Failure::schemaTooLarge};
    }

    const int opened = sqlite3_open_v2(uri.c_str(), &state->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (opened != SQLITE_OK) return problemOf(opened);
    harden(state->db, limits);
    sqlite3_busy_timeout(state->db, access == Access::inPlace ? inPlaceBusyMilliseconds : 0);
    // The deadline travels in the handler's own pointer: the state lives as long as the
    // connection.
    const auto pastDeadline = [](void* context) {
        return Clock::now() > static_cast<State*>(context)->deadline ? 1 : 0;
    };
    sqlite3_progress_handler(state->db, progressSteps, pastDeadline, state.get());

    ForeignDatabase result(std::move(state));
    result.limits_ = limits;
    return result;
}

sqlite3* ForeignDatabase::handle() const { return state_->db; }

std::optional<ForeignDatabase::Statement> ForeignDatabase::prepare(const char* sql, Problem& problem) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(state_->db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        problem = problemOf(sqlite3_errcode(state_->db));
        return std::nullopt;
    }
    return Statement(raw, sqlite3_finalize);
}

std::optional<ForeignDatabase::Problem> ForeignDatabase::requireTable(std::string_view table) {
    Problem problem{Failure::noTable};
    auto statement = prepare("SELECT type, sql FROM sqlite_master WHERE name = ?1 COLLATE NOCASE", problem);
    if (!statement) return problem;
    sqlite3_bind_text(statement->get(), 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
    const int status = sqlite3_step(statement->get());
    if (status == SQLITE_DONE) return Problem{Failure::noTable};
    if (status != SQLITE_ROW) return problemOf(status);
    const std::string type = SQLiteReading::text(statement->get(), 0);
    const std::string sql = SQLiteReading::text(statement->get(), 1);
    // A virtual table runs a module's code on every read.
    if (type != "table" || sql.rfind("CREATE VIRTUAL", 0) == 0) return Problem{Failure::notATable};
    return std::nullopt;
}

std::optional<ForeignDatabase::Problem> ForeignDatabase::each(sqlite3_stmt* statement,
                                                              const std::function<void(sqlite3_stmt*)>& row) {
    std::size_t rows = 0;
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        if (++rows > limits_.rows) return Problem{Failure::tooManyRows};
        row(statement);
    }
    if (status != SQLITE_DONE) return problemOf(status);
    return std::nullopt;
}

ForeignDatabase::Problem ForeignDatabase::problemOf(int status) {
    switch (status & 0xff) {
        case SQLITE_INTERRUPT: return {Failure::tooSlow, status};
        case SQLITE_TOOBIG: return {Failure::valueTooLarge, status};
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT: return {Failure::notADatabase, status};
        case SQLITE_ERROR: return {Failure::noTable, status};
        // A read-only reader cannot rebuild an index the owner left half written.
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_READONLY:
        case SQLITE_PROTOCOL: return {Failure::busy, status};
        default: return {Failure::cannotOpen, status};
    }
}

std::string ForeignDatabase::describe(const Problem& problem, const Limits& limits) {
    switch (problem.failure) {
        case Failure::companionNotAFile: return "a -wal, -shm or -journal beside it is not a regular file";
        case Failure::busy: return "it was in the middle of being written; try again";
        case Failure::notADatabase: return "not an intact SQLite database";
        case Failure::schemaTooLarge:
            return "its schema has more than " + std::to_string(limits.schemaEntries) + " tables and indexes";
        case Failure::noTable: return "no table of the expected shape";
        case Failure::notATable: return "it holds a view where a table should be";
        case Failure::tooSlow: return "reading it took too long";
        case Failure::valueTooLarge: return "it holds a value too large to read";
        case Failure::tooManyRows: return "it holds more than " + std::to_string(limits.rows) + " rows to read";
        case Failure::cannotOpen:
            return problem.status == 0 ? "cannot be opened"
                                       : std::string("cannot be opened: ") + sqlite3_errstr(problem.status);
    }
    return "cannot be read";
}

}  // namespace tallyglass
