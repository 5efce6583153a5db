#include "ToolSignInsBench.h"

#include "ProgramRuns.h"

#include "auth/tools/CursorEditorCredentials.h"
#include "auth/tools/ToolSignIns.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace tallyglass::bench {
namespace {

namespace fs = std::filesystem;

constexpr int warmCalls = 200;
constexpr int cursorReads = 20;
constexpr std::int64_t databaseBytes = 500ll << 20;

// A JWT whose claims are {"sub":"auth0|user_01BENCH","exp":4102444800} (year 2100).
constexpr const char* cursorToken =
    "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJhdXRoMHx1c2VyXzAxQkVOQ0giLCJleHAiOjQxMDI0NDQ4MDB9.c2ln";

class ScratchHome {
public:
    ScratchHome() {
        std::string pattern = (fs::temp_directory_path() / "tool-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
        path_ = pattern;
    }
    ~ScratchHome() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// The editor's database: `bytes` of chat history in ItemTable, then its sign-in keys.
void makeCursorDatabase(const fs::path& file, std::int64_t bytes) {
    fs::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot make state.vscdb");
    try {
        exec(db,
             "PRAGMA journal_mode=WAL; CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);"
             "BEGIN;");
        const std::int64_t chunk = 1 << 20;
        for (std::int64_t i = 0; i * chunk < bytes; ++i) {
            exec(db, "INSERT INTO ItemTable VALUES ('workbench.chat.history." + std::to_string(i) + "', randomblob(" +
                         std::to_string(chunk) + "));");
        }
        exec(db, std::string("INSERT INTO ItemTable VALUES ('cursorAuth/accessToken', '") + cursorToken +
                     "'), ('cursorAuth/cachedEmail', 'dev@example.com'), ('cursorAuth/stripeMembershipType', 'pro');"
                     "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

void makeEveryTool(const fs::path& home) {
    put(home / ".claude/.credentials.json",
        R"({"claudeAiOauth":{"accessToken":"sk-ant-oat01-bench","refreshToken":"sk-ant-ort01-bench","expiresAt":4102444800000,"scopes":["user:inference"],"subscriptionType":"max"}})");
    put(home / ".local/share/claude/versions/2.1.3", "");
    put(home / ".codex/auth.json",
        std::string(R"({"auth_mode":"chatgpt","OPENAI_API_KEY":null,"tokens":{"access_token":")") + cursorToken +
            R"(","account_id":"acct-bench","refresh_token":"rt"}})");
    std::string log;
    for (int i = 0; i < 2000; ++i) {
        log +=
            R"({"timestamp":"2025-03-14T08:00:00.000Z","type":"event_msg","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":30.0,"window_minutes":300,"resets_at":1741950000},"secondary":null}}})"
            "\n";
    }
    put(home / ".codex/sessions/2025/03/14/rollout-2025-03-14T08-00-00-0195.jsonl", log);
    makeCursorDatabase(home / ".config/Cursor/User/globalStorage/state.vscdb", 4 << 20);
    put(home / ".config/github-copilot/apps.json",
        R"({"github.com:Iv1.bench":{"user":"octocat","oauth_token":"ghu_bench","githubAppId":"Iv1.bench"}})");
    put(home / ".config/gh/hosts.yml",
        "github.com:\n    users:\n        octocat:\n    git_protocol: https\n    user: octocat\n");
}

// The running editor: another process holding the database open in WAL mode, its latest
// token only in the -wal file. Ends when the returned descriptor is closed.
struct RunningEditor {
    pid_t pid = -1;
    int release = -1;

    explicit RunningEditor(const fs::path& file) {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0) throw std::runtime_error("no pipe");
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            sqlite3* db = nullptr;
            const bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                            sqlite3_exec(db,
                                         (std::string("PRAGMA wal_autocheckpoint=0; INSERT INTO ItemTable VALUES "
                                                      "('cursorAuth/accessToken', '") +
                                          cursorToken + "');")
                                             .c_str(),
                                         nullptr, nullptr, nullptr) == SQLITE_OK;
            const char answer = ok ? '1' : '0';
            [[maybe_unused]] const auto written = ::write(ready[1], &answer, 1);
            char ignored = 0;
            [[maybe_unused]] const auto read = ::read(stop[0], &ignored, 1);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        release = stop[1];
        char answer = '0';
        const bool started = ::read(ready[0], &answer, 1) == 1 && answer == '1';
        ::close(ready[0]);
        if (!started) {
            stopEditor();
            throw std::runtime_error("the stand-in editor did not start");
        }
    }
    ~RunningEditor() { stopEditor(); }
    void stopEditor() {
        if (pid <= 0) return;
        ::close(release);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

// The median time of `count` calls of `call`, in milliseconds.
template <class Call>
double medianMilliseconds(int count, Call call) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        call();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return ProgramRuns::median(times);
}

BenchRow warmDiscovery() {
    return measuredRow("tool sign-ins, warm", 1, " ms", [](BenchRow& row) {
        ScratchHome home;
        makeEveryTool(home.path());
        int keyringCalls = 0;
        ToolSignIns signIns(ToolEnvironment{
            .home = home.path(),
            .variable = [](const std::string&) { return std::optional<std::string>(); },
            .keyring =
                [&](const std::string&, const std::string&) {
                    ++keyringCalls;
                    return KeyringAnswer{.secret = "gho_bench"};
                },
            .now = &Date::now,
        });
        const auto everything = [&] {
            std::size_t found = 0;
            for (const ProviderID provider : allProviderIDs) found += signIns.credentials(provider).size();
            return found + (signIns.codexLog() ? 1 : 0);
        };
        if (everything() != 6) throw std::runtime_error("not every tool's sign-in was found");
        row.figure = medianMilliseconds(warmCalls, everything);
        row.detail = "median of " + std::to_string(warmCalls) + ", all 4 services and the Codex log; keyring asked " +
                     std::to_string(keyringCalls) + "×";
    });
}

BenchRow cursorKeyRead() {
    return measuredRow("Cursor key read, 500 MB", 20, " ms", [](BenchRow& row) {
        ScratchHome home;
        const fs::path file = home.path() / "state.vscdb";
        makeCursorDatabase(file, databaseBytes);
        const auto medianRead = [&] {
            return medianMilliseconds(cursorReads, [&] {
                const auto found = CursorEditorCredentials::read(file, "state.vscdb");
                if (!found || !found->source.usable()) throw std::runtime_error("the key was not read");
            });
        };
        const double closed = medianRead();
        {
            RunningEditor editor(file);
            row.figure = medianRead();
        }
        char size[32];
        std::snprintf(size, sizeof size, "%.0f", double(fs::file_size(file)) / (1 << 20));
        char closedText[32];
        std::snprintf(closedText, sizeof closedText, "%.2f", closed);
        row.detail = "median of " + std::to_string(cursorReads) + " opens and reads of a " + size +
                     " MB database held open by the editor, key in its WAL; editor closed: " + closedText + " ms";
    });
}

}  // namespace

std::vector<BenchRow> toolSignInRows() { return {warmDiscovery(), cursorKeyRead()}; }

}  // namespace tallyglass::bench
