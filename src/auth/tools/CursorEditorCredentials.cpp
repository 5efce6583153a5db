#include "auth/tools/CursorEditorCredentials.h"

#include "auth/ForeignDatabase.h"
#include "auth/LocalFile.h"
#include "auth/browsers/SQLiteReading.h"
#include "auth/tools/JWTClaims.h"
#include "auth/tools/ToolReading.h"

#include <cerrno>
#include <map>
#include <system_error>
#include <variant>

#include <sys/stat.h>
#include <unistd.h>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

constexpr const char* tokenKey = "cursorAuth/accessToken";
constexpr const char* emailKey = "cursorAuth/cachedEmail";
constexpr const char* planKey = "cursorAuth/stripeMembershipType";

constexpr const char* busyWriting =
    "The Cursor editor was in the middle of writing its database; the next refresh tries again.";

// Why the database could not be read, in the editor's terms.
std::string unreadable(const ForeignDatabase::Problem& problem, const std::string& place) {
    using Failure = ForeignDatabase::Failure;
    switch (problem.failure) {
        case Failure::noTable: return "The Cursor editor's database cannot be read (no ItemTable).";
        case Failure::notATable: return "The Cursor editor's database cannot be read (its ItemTable is not a table).";
        case Failure::busy: return busyWriting;
        case Failure::companionNotAFile:
            return "Beside " + place + " is a -wal, -shm or -journal that is not a regular file; it is not read.";
        default: return "The Cursor editor's database cannot be read (" + ForeignDatabase::describe(problem) + ").";
    }
}

struct Keys {
    std::map<std::string, std::string> values{};
    std::optional<std::string> problem{};
};

// The few keys, read in place through the bounded reader (nothing written, the editor's
// live WAL seen, the whole read within its deadline).
Keys readKeys(const fs::path& link, const std::string& place) {
    const fs::path file = CursorEditorCredentials::resolved(link);
    auto opened = ForeignDatabase::open(file, ForeignDatabase::Access::inPlace);
    if (auto* problem = std::get_if<ForeignDatabase::Problem>(&opened)) return {.problem = unreadable(*problem, place)};
    ForeignDatabase& db = std::get<ForeignDatabase>(opened);
    if (const auto problem = db.requireTable("ItemTable")) return {.problem = unreadable(*problem, place)};

    ForeignDatabase::Problem problem{ForeignDatabase::Failure::noTable};
    const auto statement = db.prepare("SELECT key, value FROM ItemTable WHERE key IN (?1, ?2, ?3)", problem);
    if (!statement) return {.problem = unreadable(problem, place)};
    sqlite3_bind_text(statement->get(), 1, tokenKey, -1, SQLITE_STATIC);
    sqlite3_bind_text(statement->get(), 2, emailKey, -1, SQLITE_STATIC);
    sqlite3_bind_text(statement->get(), 3, planKey, -1, SQLITE_STATIC);
    Keys keys;
    const auto failed = db.each(statement->get(), [&](sqlite3_stmt* row) {
        keys.values[SQLiteReading::text(row, 0)] = SQLiteReading::text(row, 1);
    });
    if (failed) return {.problem = unreadable(*failed, place)};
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
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        const int error = errno;
        // Nothing there, or a link to nothing: not signed in on this machine.
        if (error == ENOENT || error == ENOTDIR) return std::nullopt;
        if (error == EACCES || error == EPERM) {
            return ToolReading::unusable(std::move(source), place + " cannot be read (permission denied).");
        }
        return ToolReading::unusable(
            std::move(source),
            LocalFile::describe(error == ELOOP ? LocalFile::Problem::notAFile : LocalFile::Problem::unreadable, place));
    }
    if (!S_ISREG(info.st_mode)) {
        return ToolReading::unusable(std::move(source), LocalFile::describe(LocalFile::Problem::notAFile, place));
    }
    // The folder may be readable while the file is not; SQLite would only say it cannot
    // open it.
    if (::access(file.c_str(), R_OK) != 0 && (errno == EACCES || errno == EPERM)) {
        return ToolReading::unusable(std::move(source), place + " cannot be read (permission denied).");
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
