#include "auth/ToolTestFiles.h"
#include "auth/tools/CursorEditorCredentials.h"
#include "auth/tools/ToolExpiry.h"

#include <sqlite3.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using namespace tooltest;

std::string cursorToken(double exp, const char* subject = "auth0|user_01JFIXTURE7Q") {
    return jwt({{"sub", subject},
                {"time", "1741900000"},
                {"randomness", "5b2c-41"},
                {"exp", exp},
                {"iss", "https://authentication.cursor.sh"},
                {"scope", "openid profile email offline_access"},
                {"aud", "https://cursor.com"},
                {"type", "session"}});
}

// The editor's state database: WAL mode, its ItemTable as VS Code creates it, and a
// connection that stays open with checkpoints off, so what it writes stays in the -wal
// file. The connection lives in another process, as the running editor's does: within
// one process SQLite shares a file's lock and index state between connections.
class EditorProcess {
public:
    explicit EditorProcess(const fs::path& file) {
        fs::create_directories(file.parent_path());
        int commands[2];
        int answers[2];
        EXPECT_EQ(::pipe(commands), 0);
        EXPECT_EQ(::pipe(answers), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(commands[1]);
            ::close(answers[0]);
            serve(file, commands[0], answers[1]);
        }
        ::close(commands[0]);
        ::close(answers[1]);
        commands_ = commands[1];
        answers_ = answers[0];
        EXPECT_EQ(ask(""), "ok");
    }
    ~EditorProcess() { close(); }

    // Writes one key; the change is committed to the WAL when this returns.
    void put(const std::string& key, const std::string& value) { EXPECT_EQ(ask(hex(key) + "\t" + hex(value)), "ok"); }
    void exec(const std::string& sql) { EXPECT_EQ(ask("\x01" + sql), "ok"); }
    // Closes the database as a quitting editor does (which folds the WAL back in).
    void close() {
        if (pid_ <= 0) return;
        ::close(commands_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(answers_);
        pid_ = -1;
    }

private:
    // Values travel as hex, so a newline in one cannot end its command line.
    static std::string hex(const std::string& bytes) {
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        for (const unsigned char c : bytes) {
            text += digits[c >> 4];
            text += digits[c & 15];
        }
        return text;
    }
    static std::string unhex(const std::string& text) {
        std::string bytes;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes += char(std::stoi(text.substr(i, 2), nullptr, 16));
        return bytes;
    }

    // The editor's answer. One that does not come within 20 s fails the test and ends the
    // editor, instead of stalling CI.
    std::string readAnswer() {
        std::string line;
        pollfd ready{.fd = answers_, .events = POLLIN, .revents = 0};
        char c = 0;
        while (true) {
            if (::poll(&ready, 1, 20'000) != 1) {
                ADD_FAILURE() << "the editor process did not answer within 20 s";
                ::kill(pid_, SIGKILL);
                return line;
            }
            if (::read(answers_, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
    }

    [[noreturn]] static void serve(const fs::path& file, int in, int out) {
        sqlite3* db = nullptr;
        bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db,
                               "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                               "CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);"
                               "INSERT INTO ItemTable VALUES ('workbench.panel.chat', '{\"history\":[]}');"
                               "PRAGMA wal_checkpoint(TRUNCATE);",
                               nullptr, nullptr, nullptr) == SQLITE_OK;
        while (true) {
            const std::string answer = ok ? "ok\n" : "failed\n";
            if (::write(out, answer.data(), answer.size()) < 0) break;
            std::string command;
            char c = 0;
            ssize_t n = 0;
            while ((n = ::read(in, &c, 1)) == 1 && c != '\n') command += c;
            if (n != 1) break;
            if (!command.empty() && command[0] == '\x01') {
                ok = sqlite3_exec(db, command.c_str() + 1, nullptr, nullptr, nullptr) == SQLITE_OK;
                continue;
            }
            const auto tab = command.find('\t');
            sqlite3_stmt* statement = nullptr;
            ok = sqlite3_prepare_v2(db, "INSERT INTO ItemTable (key, value) VALUES (?1, ?2)", -1, &statement,
                                    nullptr) == SQLITE_OK;
            const std::string key = unhex(command.substr(0, tab));
            const std::string value = unhex(command.substr(tab + 1));
            sqlite3_bind_text(statement, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, value.data(), int(value.size()), SQLITE_TRANSIENT);
            ok = ok && sqlite3_step(statement) == SQLITE_DONE;
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        ::_exit(0);
    }

    std::string ask(const std::string& command) {
        if (!command.empty()) {
            const std::string line = command + "\n";
            EXPECT_EQ(::write(commands_, line.data(), line.size()), ssize_t(line.size()));
        }
        return readAnswer();
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
};

class CursorEditorCredentialsTest : public ::testing::Test {
protected:
    fs::path file() const { return home / ".config/Cursor/User/globalStorage/state.vscdb"; }
    std::optional<ToolCredential> read() const {
        return withinDeadline([this] { return CursorEditorCredentials::read(file(), "state.vscdb"); });
    }

    TemporaryFolder home;
};

TEST_F(CursorEditorCredentialsTest, ReadsTheKeyTheRunningEditorHasOnlyInItsWAL) {
    EditorProcess editor(file());
    const std::string token = cursorToken(unixTime(30 * 86400));
    editor.put("cursorAuth/accessToken", token);
    editor.put("cursorAuth/refreshToken", "fixture-refresh-token");
    editor.put("cursorAuth/cachedEmail", "dev@example.com");
    editor.put("cursorAuth/stripeMembershipType", "pro");
    ASSERT_GT(fs::file_size(file().string() + "-wal"), 0u);

    const TreeRecord before = recordTree(home.path());
    const auto found = read();
    EXPECT_EQ(changes(before, recordTree(home.path())), "");  // not a byte, time or file more

    ASSERT_TRUE(found);
    EXPECT_TRUE(found->source.usable()) << found->source.unusableReason.value_or("");
    EXPECT_EQ(found->secret, "user_01JFIXTURE7Q%3A%3A" + token);
    EXPECT_EQ(found->source.account, "dev@example.com");
    EXPECT_EQ(found->source.plan, "pro");
    ASSERT_TRUE(found->source.expiry);
    EXPECT_DOUBLE_EQ(found->source.expiry->timeIntervalSince1970(), unixTime(30 * 86400));

    // The editor renews its token: the next read sees the new one.
    const std::string renewed = cursorToken(unixTime(60 * 86400));
    editor.put("cursorAuth/accessToken", renewed);
    EXPECT_EQ(read()->secret, "user_01JFIXTURE7Q%3A%3A" + renewed);
}

TEST_F(CursorEditorCredentialsTest, ALinkedDatabaseIsReadWithTheWALBesideItsTarget) {
    const fs::path real = home / "synced/state.vscdb";
    EditorProcess editor(real);
    const std::string token = cursorToken(unixTime(3600));
    editor.put("cursorAuth/accessToken", token);
    fs::create_directories(file().parent_path());
    fs::create_symlink(real, file());
    const TreeRecord before = recordTree(home.path());
    const auto found = read();
    EXPECT_EQ(changes(before, recordTree(home.path())), "");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->secret, "user_01JFIXTURE7Q%3A%3A" + token);
}

TEST_F(CursorEditorCredentialsTest, ReadsAClosedDatabaseWithoutMakingAWALOrIndex) {
    {
        EditorProcess editor(file());
        editor.put("cursorAuth/accessToken", cursorToken(unixTime(-60), "github|user_02GH"));
        editor.put("cursorAuth/stripeMembershipType", "free_trial");
    }
    ASSERT_FALSE(fs::exists(file().string() + "-wal"));
    const TreeRecord before = recordTree(home.path());
    const auto found = read();
    EXPECT_EQ(changes(before, recordTree(home.path())), "");
    ASSERT_TRUE(found);
    const ToolCredential judged = ToolExpiry::judged(*found, testNow);
    EXPECT_EQ(judged.secret, "");
    EXPECT_EQ(judged.source.plan, "free_trial");
    EXPECT_NE(judged.source.unusableReason.value_or("").find("it renews the next time you open Cursor"),
              std::string::npos);
}

TEST_F(CursorEditorCredentialsTest, SignedOutOrMissingIsNothingToOffer) {
    EXPECT_FALSE(read());
    EditorProcess editor(file());
    EXPECT_FALSE(read());
    editor.put("cursorAuth/accessToken", "");
    EXPECT_FALSE(read());
}

TEST_F(CursorEditorCredentialsTest, BadDatabasesAndTokensGiveAReason) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string reason;
    };
    const auto withToken = [this](std::string token) {
        return [this, token] {
            EditorProcess editor(file());
            editor.put("cursorAuth/accessToken", token);
        };
    };
    const Case cases[] = {
        {"not SQLite", [this] { writeFile(file(), std::string(8192, 'x')); },
         "The Cursor editor's database cannot be read (not an intact SQLite database)."},
        {"1 GB sparse file", [this] { makeSparseFile(file(), 1ull << 30); },
         "The Cursor editor's database cannot be read (not an intact SQLite database)."},
        {"FIFO", [this] { makeFIFO(file()); }, "state.vscdb is not a regular file; it is not read."},
        {"another schema",
         [this] {
             EditorProcess editor(file());
             editor.exec("DROP TABLE ItemTable;");
         },
         "The Cursor editor's database cannot be read (no ItemTable)."},
        {"a writer's rollback journal",
         [this] {
             EditorProcess editor(file());
             editor.close();
             writeFile(file().string() + "-journal", "hot");
         },
         "The Cursor editor was in the middle of writing its database; the next refresh tries again."},
        {"WAL without its index",
         [this] {
             EditorProcess editor(file());
             editor.close();
             writeFile(file().string() + "-wal", "");
         },
         "The Cursor editor was in the middle of writing its database; the next refresh tries again."},
        {"control characters", withToken("eyJ.x\r\nSet-Cookie: a=b"),
         "The Cursor editor's access token has characters a request cannot carry."},
        {"a cookie separator", withToken(cursorToken(unixTime(60)) + ";admin=1"),
         "The Cursor editor's access token has characters a request cannot carry."},
        {"no subject", withToken(jwt({{"exp", unixTime(60)}})),
         "The Cursor editor's access token does not name its user; it cannot be used."},
        {"not a JWT", withToken("opaque-token"),
         "The Cursor editor's access token does not name its user; it cannot be used."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file().parent_path());
        c.make();
        const auto found = read();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->secret, "");
        EXPECT_EQ(found->source.unusableReason.value_or(""), c.reason);
    }
}

// The reason a user who may not enter the folder gets. Root may enter any folder, so a
// root run asks as "nobody", in a child process.
std::string reasonWithoutAccess(const fs::path& file) {
    const auto reason = [&] {
        const auto found = CursorEditorCredentials::read(file, "state.vscdb");
        return found ? found->source.unusableReason.value_or("usable") : "nothing";
    };
    if (::geteuid() != 0) return reason();
    int answer[2];
    if (::pipe(answer) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        const std::string text = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? reason() : "cannot drop root";
        (void)!::write(answer[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n = 0; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    return text;
}

TEST_F(CursorEditorCredentialsTest, AFolderWeMayNotEnterSaysPermissionDenied) {
    {
        EditorProcess editor(file());
        editor.put("cursorAuth/accessToken", cursorToken(unixTime(3600)));
    }
    const fs::path folder = file().parent_path();
    fs::permissions(folder, fs::perms::none);
    const std::string reason = reasonWithoutAccess(file());
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(reason, "state.vscdb cannot be read (permission denied).");
}

TEST_F(CursorEditorCredentialsTest, AnEditorHoldingAnExclusiveLockIsATryAgainNotAHang) {
    EditorProcess editor(file());
    editor.put("cursorAuth/accessToken", cursorToken(unixTime(3600)));
    editor.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO ItemTable VALUES ('x', 'y');");
    const TreeRecord before = recordTree(home.path());
    const auto found = read();
    EXPECT_EQ(changes(before, recordTree(home.path())), "");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->secret, "");
    EXPECT_EQ(found->source.unusableReason,
              "The Cursor editor was in the middle of writing its database; the next refresh tries again.");
}

}  // namespace
}  // namespace tallyglass
