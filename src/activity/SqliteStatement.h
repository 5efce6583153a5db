#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tallyglass {

// What went wrong with the index database. `damaged` tells a file that is not (or no
// longer) a sound database of ours, which is set aside and rebuilt, from a passing
// failure (a full disk, a lock held too long), which is reported and retried later.
class ActivityIndexError : public std::runtime_error {
public:
    ActivityIndexError(const std::string& what, bool damaged) : std::runtime_error(what), damaged_(damaged) {}
    bool damaged() const { return damaged_; }

private:
    bool damaged_;
};

// A prepared statement of the index, reset after every use. Values are bound, never
// spliced into the SQL text, so a project folder named "x'); DROP TABLE calls; --" is
// just a name.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, std::string_view text);

    // Steps once: true while a row is there to read.
    bool step();
    // Steps to the end (for statements that change things).
    void run();
    void reset();

    std::int64_t integer(int column) const;
    std::string text(int column) const;

private:
    [[noreturn]] void fail(int code) const;

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// Runs SQL without results (schema, pragmas, transactions).
void sqliteExec(sqlite3* db, const char* sql);
// Throws ActivityIndexError for a failed result code of `db`.
[[noreturn]] void sqliteFail(sqlite3* db, int code, std::string_view doing);

}  // namespace tallyglass
