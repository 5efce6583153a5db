/*
 * Wraps SQLite calls so that each failed result code becomes an ActivityIndexError, with its
 * damaged flag taken from the code's primary part. A statement is prepared once, then bound,
 * stepped and reset, and the reset also clears its bindings for the next use.
 */
#include "activity/SqliteStatement.h"

#include <sqlite3.h>

namespace tallyglass {

namespace {

bool damagedCode(int code) {
    // Extended result codes keep the primary code in the low byte, so an extended corruption code
    // is classed like SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_SCHEMA ||
           primary == SQLITE_ERROR || primary == SQLITE_MISMATCH || primary == SQLITE_FORMAT;
}

}  // namespace

void sqliteFail(sqlite3* db, int code, std::string_view doing) {
    std::string what = "activity index: " + std::string(doing) + ": " + sqlite3_errstr(code);
    if (db) {
        const char* message = sqlite3_errmsg(db);
        // The connection's message is appended only when it says more than the generic text for
        // the code.
        if (message && std::string_view(message) != sqlite3_errstr(code)) what += std::string(" (") + message + ")";
    }
    throw ActivityIndexError(what, damagedCode(code));
}

void sqliteExec(sqlite3* db, const char* sql) {
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) sqliteFail(db, code, sql);
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    // The persistent flag tells SQLite that the statement will be kept and reused.
    const int code = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                        &statement_, nullptr);
    if (code != SQLITE_OK) sqliteFail(db, code, "preparing a statement");
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    const int code = sqlite3_bind_int64(statement_, index, value);
    if (code != SQLITE_OK) fail(code);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
    const int code = sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (code != SQLITE_OK) fail(code);
    return *this;
}

bool SqliteStatement::step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // Resetting before the throw leaves the statement ready for its next use.
    sqlite3_reset(statement_);
    fail(code);
}

void SqliteStatement::run() {
    while (step()) {
    }
    // Also clears the bindings, so a later use starts with every parameter NULL until it is bound
    // again.
    reset();
}

void SqliteStatement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string SqliteStatement::text(int column) const {
    const auto* bytes = sqlite3_column_text(statement_, column);
    // A NULL column reads as an empty string. The length comes from the byte count, so embedded
    // zero bytes are kept.
    if (!bytes) return {};
    return std::string(reinterpret_cast<const char*>(bytes),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

void SqliteStatement::fail(int code) const { sqliteFail(db_, code, "a statement"); }

}  // namespace tallyglass
