#include "auth/tools/CursorEditorCredentials.h"

#include "auth/LocalFile.h"
#include "auth/browsers/SQLiteReading.h"
#include "auth/tools/JWTClaims.h"
#include "auth/tools/ToolReading.h"

#include <map>
#include <system_error>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

constexpr const char* tokenKey = "cursorAuth/accessToken";
constexpr const char* emailKey = "cursorAuth/cachedEmail";
constexpr const char* planKey = "cursorAuth/stripeMembershipType";

// How long a read waits for the editor's own lock; the next refresh tries again.
constexpr int busyMilliseconds = 250;

constexpr const char* busyWriting =
    "The Cursor editor was in the middle of writing its database; the next refresh tries again.";

// Why SQLite could not read the database, in the editor's terms.
std::string unreadable(int status) {
    switch (status & 0xff) {
        case SQLITE_ERROR: return "The Cursor editor's database cannot be read (no ItemTable).";
        // A read-only reader cannot rebuild an index the editor left half written.
        case SQLITE_READONLY:
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return busyWriting;
        default: return "The Cursor editor's database cannot be read (" + SQLiteReading::describe(status) + ").";
    }
}

enum class Companion { missing, file, other };

Companion companion(const fs::path& path) {
    if (LocalFile::stampOf(path, LocalFile::Links::refuse)) return Companion::file;
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::not_found ? Companion::missing : Companion::other;
}

struct Keys {
    std::map<std::string, std::string> values{};
    std::optional<std::string> problem{};
};

// Reads the keys in place without writing anything. SQLite's read-only mode alone would
// still create a -wal and a -shm file, or write its read marks into the editor's -shm.
// So: with the editor's WAL present its index is only read (readonly_shm), and the
// committed pages still in the WAL are seen; without a WAL or a journal nobody is
// writing, and the file is read as immutable (no locks, no WAL, no -shm).
Keys readKeys(const fs::path& link, const std::string& place) {
    const fs::path file = CursorEditorCredentials::resolved(link);
    const Companion wal = companion(fs::path(file.string() + "-wal"));
    const Companion shm = companion(fs::path(file.string() + "-shm"));
    const Companion journal = companion(fs::path(file.string() + "-journal"));
    if (wal == Companion::other || shm == Companion::other || journal == Companion::other) {
        return {.problem =
                    "Beside " + place + " is a -wal, -shm or -journal that is not a regular file; it is not read."};
    }
    // A rollback journal: a writer is (or was, and crashed) in the middle of a change that
    // an immutable read would see half done. A WAL without its index: the editor is
    // opening or closing it, and a read-only reader cannot make the index itself.
    if (journal == Companion::file || (wal == Companion::file && shm == Companion::missing)) {
        return {.problem = busyWriting};
    }
    const std::string uri =
        SQLiteReading::fileURI(file, "ro") + (wal == Companion::file ? "&readonly_shm=1" : "&immutable=1");

    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const SQLiteReading::Database db(raw);
    if (opened != SQLITE_OK) {
        return {.problem = unreadable(opened)};
    }
    sqlite3_busy_timeout(db.get(), busyMilliseconds);
    // Never a checkpoint, even if this were the last connection to close.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    const SQLiteReading::Statement statement =
        SQLiteReading::prepare(db.get(), "SELECT key, value FROM ItemTable WHERE key IN (?1, ?2, ?3)");
    if (!statement) {
        return {.problem = unreadable(sqlite3_extended_errcode(db.get()))};
    }
    sqlite3_bind_text(statement.get(), 1, tokenKey, -1, SQLITE_STATIC);
    sqlite3_bind_text(statement.get(), 2, emailKey, -1, SQLITE_STATIC);
    sqlite3_bind_text(statement.get(), 3, planKey, -1, SQLITE_STATIC);
    Keys keys;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        keys.values[SQLiteReading::text(statement.get(), 0)] = SQLiteReading::text(statement.get(), 1);
    }
    if (step != SQLITE_DONE) {
        keys.values.clear();
        keys.problem = unreadable(sqlite3_extended_errcode(db.get()));
    }
    return keys;
}

// The cookie value must not be able to end itself or add another cookie.
bool isCookieSafe(std::string_view text) {
    return ToolReading::isSendable(text) && text.find_first_of(";,\"\\") == std::string_view::npos;
}

std::optional<std::string> value(const Keys& keys, const char* key) {
    const auto found = keys.values.find(key);
    if (found == keys.values.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

}  // namespace

std::filesystem::path CursorEditorCredentials::file(const ToolEnvironment& environment) {
    return ToolReading::folderFrom(environment, "XDG_CONFIG_HOME", ".config") / "Cursor/User/globalStorage/state.vscdb";
}

std::filesystem::path CursorEditorCredentials::resolved(const std::filesystem::path& file) {
    std::error_code error;
    fs::path target = fs::canonical(file, error);
    return error ? file : target;
}

std::optional<ToolCredential> CursorEditorCredentials::read(const fs::path& file, const std::string& place) {
    SignInSource source{.provider = ProviderID::cursor, .kind = SignInSourceKind::cursorEditor, .place = place};
    // SQLite would open a FIFO and wait for a writer: only a regular file is handed to it.
    if (!LocalFile::stampOf(file, LocalFile::Links::follow)) {
        std::error_code error;
        if (fs::symlink_status(file, error).type() == fs::file_type::not_found) return std::nullopt;
        if (fs::status(file, error).type() == fs::file_type::not_found) return std::nullopt;
        return ToolReading::unusable(std::move(source), LocalFile::describe(LocalFile::Problem::notAFile, place));
    }

    const Keys keys = readKeys(file, place);
    if (keys.problem) return ToolReading::unusable(std::move(source), *keys.problem);
    const auto token = value(keys, tokenKey);
    // Signed out (or never signed in): the editor keeps no token, nothing to offer.
    if (!token) return std::nullopt;

    source.account = value(keys, emailKey);
    source.plan = value(keys, planKey);
    const auto claims = JWTClaims::of(*token);
    if (claims) source.expiry = JWTClaims::expiry(*claims);

    if (!isCookieSafe(*token)) {
        return ToolReading::unusable(std::move(source),
                                     "The Cursor editor's access token has characters a request cannot carry.");
    }
    const auto subject = claims ? ToolReading::text(*claims, "sub") : std::nullopt;
    if (!subject) {
        return ToolReading::unusable(std::move(source),
                                     "The Cursor editor's access token does not name its user; it cannot be used.");
    }
    // "auth0|user_01ABC" → "user_01ABC": the web session cookie names the user that way.
    const auto bar = subject->rfind('|');
    const std::string user = bar == std::string::npos ? *subject : subject->substr(bar + 1);
    if (!isCookieSafe(user)) {
        return ToolReading::unusable(std::move(source),
                                     "The Cursor editor's access token names a user a request cannot carry.");
    }
    return ToolCredential{.source = std::move(source), .secret = user + "%3A%3A" + *token};
}

}  // namespace tallyglass
