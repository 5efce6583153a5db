/*
 * Reads and prunes a browser profile's SQLite cookie database. Both entry points open the file
 * through a file: URI, read every row of the cookies table with its rowid, and turn the browser's
 * microsecond timestamps into Unix seconds. read() returns the unexpired cookies; clearSession()
 * deletes, in one write transaction, the rows CookieStore assigns to a provider's session and
 * counts them. A missing file counts as empty; any SQLite failure gives no value.
 */
#include "signin/ProfileCookieDatabase.h"

#include "auth/CookieStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace tallyglass {
namespace {

// The browser counts microseconds since 1601-01-01 UTC.
constexpr int64_t windowsToUnixEpochSeconds = 11644473600;

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// A file: URI for the path; characters that mean something in a URI are escaped, so a
// folder name cannot add query parameters of its own.
std::string fileURI(const std::filesystem::path& path, const char* mode) {
    std::string uri = "file:";
    for (const unsigned char c : path.string()) {
        // Escapes '%', '?', '#', space, control bytes and every byte of 0x7f or above as %XX, so
        // "/a b" becomes "file:/a%20b".
        if (c == '%' || c == '?' || c == '#' || c <= 0x20 || c >= 0x7f) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        } else {
            uri += char(c);
        }
    }
    return uri + "?mode=" + mode;
}

Database open(const std::filesystem::path& path, bool writable) {
    sqlite3* raw = nullptr;
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_URI;
    const int status = sqlite3_open_v2(fileURI(path, writable ? "rw" : "ro").c_str(), &raw, flags, nullptr);
    // Wrapped before the status check, so a handle SQLite hands back even on a failed open is
    // still closed.
    Database db(raw);
    if (status != SQLITE_OK) return nullptr;
    // The browser writes the file now and then; wait for it rather than fail.
    sqlite3_busy_timeout(db.get(), 2000);
    return db;
}

// Length -1 reads the SQL up to its terminating NUL; a failed prepare gives a null Statement.
Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return nullptr;
    return Statement(raw);
}

std::string text(sqlite3_stmt* statement, int column) {
    const auto* value = sqlite3_column_text(statement, column);
    // The byte count bounds the copy, so NUL bytes inside a value are kept; a NULL column gives an
    // empty string.
    return value ? std::string(reinterpret_cast<const char*>(value), size_t(sqlite3_column_bytes(statement, column)))
                 : std::string();
}

bool missing(const std::filesystem::path& path) {
    std::error_code error;
    // Only not_found counts as missing; a permission error or the like goes on to open(), which
    // then fails.
    return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

// Every row with its rowid; the caller filters. Names the columns the browser has used for
// years; a database without them is not one we understand.
struct Row {
    int64_t rowid = 0;
    Cookie cookie{};
    bool expired = false;
};

std::optional<std::vector<Row>> rows(sqlite3* db) {
    const Statement statement = prepare(
        db, "SELECT rowid, host_key, name, value, path, expires_utc, is_secure, is_httponly FROM cookies");
    if (!statement) return std::nullopt;
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    std::vector<Row> result;
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
        Row row;
        row.rowid = sqlite3_column_int64(statement.get(), 0);
        row.cookie.domain = text(statement.get(), 1);
        row.cookie.name = text(statement.get(), 2);
        row.cookie.value = text(statement.get(), 3);
        row.cookie.path = text(statement.get(), 4);
        // Zero or less leaves expires empty and the row unexpired. Otherwise, e.g.
        // 13300000000000000 microseconds give 13300000000 seconds, minus 11644473600, that is
        // 1655526400 Unix seconds.
        if (const int64_t expires = sqlite3_column_int64(statement.get(), 5); expires > 0) {
            row.cookie.expires = expires / 1000000 - windowsToUnixEpochSeconds;
            row.expired = *row.cookie.expires <= now;
        }
        row.cookie.secure = sqlite3_column_int(statement.get(), 6) != 0;
        row.cookie.httpOnly = sqlite3_column_int(statement.get(), 7) != 0;
        result.push_back(std::move(row));
    }
    // A step that ends on anything but SQLITE_DONE, such as SQLITE_BUSY after the 2 s wait,
    // discards the rows read so far.
    if (status != SQLITE_DONE) return std::nullopt;
    return result;
}

}  // namespace

std::optional<std::vector<Cookie>> ProfileCookieDatabase::read(const std::filesystem::path& database) {
    if (missing(database)) return std::vector<Cookie>{};
    const Database db = open(database, false);
    if (!db) return std::nullopt;
    auto all = rows(db.get());
    if (!all) return std::nullopt;
    std::vector<Cookie> cookies;
    for (Row& row : *all) {
        // The browser drops an expired cookie when it loads the database.
        if (!row.expired) cookies.push_back(std::move(row.cookie));
    }
    return cookies;
}

std::optional<int> ProfileCookieDatabase::clearSession(const std::filesystem::path& database, ProviderID provider) {
    // A provider without session domains has nothing to delete, and neither has a missing file:
    // both report 0 without opening anything.
    if (CookieStore::sessionDomains(provider).empty() || missing(database)) return 0;
    const Database db = open(database, true);
    if (!db) return std::nullopt;
    // IMMEDIATE takes the write lock before the read, so no browser write can slip between
    // choosing the rows and deleting them.
    if (sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return std::nullopt;
    const auto all = rows(db.get());
    const Statement remove = prepare(db.get(), "DELETE FROM cookies WHERE rowid = ?1");
    if (!all || !remove) {
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return std::nullopt;
    }
    int deleted = 0;
    for (const Row& row : *all) {
        if (!CookieStore::belongsToSession(row.cookie, provider)) continue;
        // The one prepared statement is reused: reset before each bind and step.
        sqlite3_reset(remove.get());
        sqlite3_bind_int64(remove.get(), 1, row.rowid);
        if (sqlite3_step(remove.get()) != SQLITE_DONE) {
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return std::nullopt;
        }
        ++deleted;
    }
    // Deletions count as done only once COMMIT succeeds; otherwise they are rolled back and no
    // count is returned.
    if (sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return std::nullopt;
    }
    return deleted;
}

}  // namespace tallyglass
