#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tallyglass {

// What one read of another program's database may cost.
struct ForeignDatabaseLimits {
    // The real files answer in milliseconds; a hostile one ends well within a second.
    std::chrono::milliseconds budget{500};
    std::size_t rows = 20000;
    int valueBytes = 1 << 20;
    std::size_t schemaEntries = 100;
};

// The one way a SQLite database that another program wrote is read: a browser's cookie
// database (from a private copy) and the Cursor editor's state.vscdb (in place). Whoever
// put the file there chose its schema, so every read is held to the same bounds, and each
// ends promptly with either the rows or a reason:
//  - a deadline for the whole read, from opening to the last row (SQLite's progress
//    handler interrupts whatever statement runs past it, the schema's own parse included);
//  - values of at most Limits::valueBytes (a zeroblob() or printf() of gigabytes is an
//    error, not an allocation) and at most Limits::rows rows per statement;
//  - a schema of at most Limits::schemaEntries entries, counted from the file's bytes
//    before SQLite parses it, and tables of at most a hundred columns;
//  - no views and no triggers: the tables read are plain tables in every real file, and a
//    view (recursive, a cross join) is where a read could be made to never end;
//  - in place, nothing written and no wait on a WAL that no one can use (see Access).
class ForeignDatabase {
public:
    enum class Access {
        // Our private copy (PrivateDatabaseCopy): opened read-only; no one else uses it.
        privateCopy,
        // The owner's live file, which it may hold open in WAL mode: never a byte written
        // (no -wal, no -shm made, no checkpoint, no read mark in the owner's index).
        inPlace,
    };

    using Limits = ForeignDatabaseLimits;

    enum class Failure {
        companionNotAFile,  // in place: a -wal, -shm or -journal that is not a regular file
        busy,               // the owner is writing (a journal, a WAL opening, a held lock)
        notADatabase,       // not an intact SQLite database
        schemaTooLarge,     // more than Limits::schemaEntries schema entries
        noTable,            // no such table (or not one of the expected shape)
        notATable,          // the name is a view (or a virtual table), not a table
        tooSlow,            // the deadline passed
        valueTooLarge,      // a value over Limits::valueBytes
        tooManyRows,        // a statement gave more than Limits::rows rows
        cannotOpen,         // SQLite could not open it (permission, I/O)
    };

    struct Problem {
        Failure failure;
        int status = 0;  // SQLite's result code behind it, where there is one
    };

    // Opens `database` (a regular file: the caller checks, since SQLite would wait on a
    // FIFO) for reading within `limits`; the deadline starts now.
    static std::variant<ForeignDatabase, Problem> open(const std::filesystem::path& database, Access access,
                                                       Limits limits);
    static std::variant<ForeignDatabase, Problem> open(const std::filesystem::path& database, Access access) {
        return open(database, access, Limits{});
    }

    ForeignDatabase(ForeignDatabase&&) noexcept;
    ForeignDatabase& operator=(ForeignDatabase&&) noexcept;
    ~ForeignDatabase();

    // None when `table` is a plain table of the main schema; else noTable or notATable.
    std::optional<Problem> requireTable(std::string_view table);

    // Compiles `sql` (no value of the file ever spliced into it: values are bound). None
    // with `problem` set when it does not compile (a missing table or column).
    using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
    std::optional<Statement> prepare(const char* sql, Problem& problem);

    // Steps `statement` to its end, handing each row to `row`; the row limit and the
    // deadline hold. None when every row was read.
    std::optional<Problem> each(sqlite3_stmt* statement, const std::function<void(sqlite3_stmt*)>& row);

    // The open connection, within the bounds above, for readers that step themselves.
    sqlite3* handle() const;
    const Limits& limits() const { return limits_; }

    // The problem behind SQLite's result code `status` (an error of a statement).
    static Problem problemOf(int status);

    // A few words on a problem, without any data from the file: "reading it took too
    // long", "not an intact SQLite database", …; a reader puts them in its own sentence.
    static std::string describe(const Problem& problem, const Limits& limits = {});

private:
    struct State;
    explicit ForeignDatabase(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
    Limits limits_;
};

}  // namespace tallyglass
