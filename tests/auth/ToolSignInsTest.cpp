#include "auth/ToolTestFiles.h"
#include "auth/browsers/SQLiteReading.h"
#include "auth/tools/ToolSignIns.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tallyglass {
namespace {

using namespace tooltest;

const std::string claudeToken = "sk-ant-oat01-discoveryFixtureToken";

std::string claudeFile(const std::string& token, double expiresAt) {
    return claudeCodeFile(token, expiresAt * 1000, R"(,"subscriptionType":"max")");
}

void writeCursorDatabase(const fs::path& file, const std::string& token) {
    fs::create_directories(file.parent_path());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    const SQLiteReading::Database db(raw);
    const std::string sql =
        "PRAGMA journal_mode=WAL; CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);"
        "INSERT INTO ItemTable VALUES ('cursorAuth/accessToken', '" +
        token +
        "'),"
        "('cursorAuth/cachedEmail', 'dev@example.com'), ('cursorAuth/stripeMembershipType', 'pro');";
    ASSERT_EQ(sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
}

// Every tool signed in, as on a developer's machine.
class ToolSignInsTest : public ToolFilesTest {
protected:
    void SetUp() override {
        ToolFilesTest::SetUp();
        writeFile(home / ".claude/.credentials.json", claudeFile(claudeToken, unixTime(3600)));
        writeFile(home / ".local/share/claude/versions/2.4.1", "binary");
        writeFile(home / ".codex/auth.json", nlohmann::json{{"auth_mode", "chatgpt"},
                                                            {"OPENAI_API_KEY", nullptr},
                                                            {"tokens",
                                                             {{"access_token", jwt({{"exp", unixTime(86400)}})},
                                                              {"account_id", "acct-1"},
                                                              {"refresh_token", "rt_x"},
                                                              {"id_token", jwt({{"email", "dev@example.com"}})}}}}
                                                 .dump(2));
        writeFile(
            home / ".codex/sessions/2025/03/14/rollout-2025-03-14T08-00-00-0195.jsonl",
            R"({"timestamp":"2025-03-14T08:00:00.000Z","type":"event_msg","payload":{"type":"token_count","info":null,"rate_limits":{"primary":{"used_percent":30.0,"window_minutes":300,"resets_at":1741950000},"secondary":null,"plan_type":"pro"}}})"
            "\n");
        writeCursorDatabase(home / ".config/Cursor/User/globalStorage/state.vscdb",
                            jwt({{"sub", "auth0|user_01ABC"}, {"exp", unixTime(86400)}}));
        writeFile(
            home / ".config/github-copilot/apps.json",
            R"({"github.com:Iv1.b507a08c87ecfe98":{"user":"octocat","oauth_token":"ghu_apps","githubAppId":"Iv1.b507a08c87ecfe98"}})");
        writeFile(home / ".config/github-copilot/hosts.json",
                  R"({"github.com":{"user":"octocat","oauth_token":"gho_hosts"}})");
        writeFile(home / ".config/gh/hosts.yml",
                  "github.com:\n    users:\n        octocat:\n    git_protocol: https\n    user: octocat\n");
        keyring->items[{"gh:github.com", "octocat"}] = {.secret = "gho_keyring"};
    }
    ToolEnvironment environment() {
        ToolEnvironment env =
            environmentAt(home.path(), {{"GH_TOKEN", "ghp_fromEnvironment"}, {"GITHUB_TOKEN", "ghp_second"}}, keyring);
        env.now = [clock = clock] { return *clock; };
        return env;
    }

    std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
    std::shared_ptr<Date> clock = std::make_shared<Date>(testNow);
};

std::vector<std::pair<SignInSourceKind, std::string>> summary(const std::vector<ToolCredential>& found) {
    std::vector<std::pair<SignInSourceKind, std::string>> rows;
    for (const ToolCredential& credential : found) rows.emplace_back(credential.source.kind, credential.secret);
    return rows;
}

TEST_F(ToolSignInsTest, FindsEveryToolInTheAutomaticOrderAndWritesNothing) {
    const TreeRecord before = recordTree(home.path());
    ToolSignIns signIns(environment());

    const auto claude = signIns.credentials(ProviderID::claude);
    ASSERT_EQ(claude.size(), 1u);
    EXPECT_EQ(claude[0].secret, claudeToken);
    EXPECT_EQ(claude[0].userAgent, "claude-code/2.4.1");
    EXPECT_EQ(claude[0].source.plan, "max");
    EXPECT_EQ(claude[0].source.place, "~/.claude/.credentials.json");

    const auto openai = signIns.credentials(ProviderID::openai);
    ASSERT_EQ(openai.size(), 1u);
    EXPECT_EQ(openai[0].accountID, "acct-1");
    EXPECT_EQ(openai[0].source.account, "dev@example.com");

    const auto cursor = signIns.credentials(ProviderID::cursor);
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0].secret.substr(0, 16), "user_01ABC%3A%3A");

    EXPECT_EQ(summary(signIns.credentials(ProviderID::copilot)),
              (std::vector<std::pair<SignInSourceKind, std::string>>{
                  {SignInSourceKind::copilotPlugin, "ghu_apps"},
                  {SignInSourceKind::copilotPlugin, "gho_hosts"},
                  {SignInSourceKind::gitHubCLI, "gho_keyring"},
                  {SignInSourceKind::environment, "ghp_fromEnvironment"},
                  {SignInSourceKind::environment, "ghp_second"},
              }));

    const auto log = signIns.codexLog();
    ASSERT_TRUE(log && log->limits);
    EXPECT_EQ(log->source.plan, "pro");
    EXPECT_EQ(log->limits->families.at(0).primary->usedPercent, 30.0);

    EXPECT_EQ(changes(before, recordTree(home.path())), "");
}

TEST_F(ToolSignInsTest, ATokenInBothPlugInFilesIsOneSignIn) {
    writeFile(home / ".config/github-copilot/hosts.json",
              R"({"github.com":{"user":"octocat","oauth_token":"ghu_apps"}})");
    ToolSignIns signIns(environment());
    const auto copilot = signIns.credentials(ProviderID::copilot);
    ASSERT_EQ(summary(copilot).front(), std::make_pair(SignInSourceKind::copilotPlugin, std::string("ghu_apps")));
    EXPECT_EQ(copilot[0].source.place, "~/.config/github-copilot/apps.json (also in hosts.json)");
    EXPECT_EQ(copilot[1].source.kind, SignInSourceKind::gitHubCLI);
}

TEST_F(ToolSignInsTest, ReadsAFileAgainOnlyWhenItChanged) {
    ToolSignIns signIns(environment());
    const fs::path file = home / ".claude/.credentials.json";
    ASSERT_EQ(signIns.credentials(ProviderID::claude)[0].secret, claudeToken);
    signIns.credentials(ProviderID::copilot);
    const int keyringCalls = keyring->calls;

    // Same size and time, same inode: the stamp says nothing changed, so the cached
    // reading stands (which is how a warm call costs only a stat).
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    std::string sameSize = claudeFile(claudeToken, unixTime(3600));
    sameSize.replace(sameSize.find("discovery"), 9, "DISCOVERY");
    { std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << sameSize; }
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    EXPECT_EQ(signIns.credentials(ProviderID::claude)[0].secret, claudeToken);
    signIns.credentials(ProviderID::copilot);
    EXPECT_EQ(keyring->calls, keyringCalls);

    // Claude Code renews its sign-in: the next call has the new token, no restart.
    writeFile(file, claudeFile("sk-ant-oat01-renewed", unixTime(7200)));
    EXPECT_EQ(signIns.credentials(ProviderID::claude)[0].secret, "sk-ant-oat01-renewed");

    // A token that was good when read expires while nothing changes on disk.
    *clock = testNow.addingTimeInterval(7201);
    const auto expired = signIns.credentials(ProviderID::claude);
    EXPECT_EQ(expired[0].secret, "");
    EXPECT_EQ(expired[0].source.unusableReason,
              "Claude Code's sign-in expired at 11:26\u202FAM; it renews the next time you run claude");

    // The keyring is asked again after a while even with hosts.yml unchanged.
    *clock = testNow.addingTimeInterval(3600);
    keyring->items[{"gh:github.com", "octocat"}] = {.secret = "gho_refreshed"};
    EXPECT_EQ(summary(signIns.credentials(ProviderID::copilot))[2].second, "gho_refreshed");
}

// The account is in another file of Claude Code's, which it rewrites as it runs: a
// /login with another account is seen at the next call.
TEST_F(ToolSignInsTest, ClaudeCodesAccountIsNamedFromItsOwnFile) {
    ToolSignIns signIns(environment());
    EXPECT_EQ(signIns.credentials(ProviderID::claude)[0].source.account, std::nullopt) << "no ~/.claude.json yet";

    writeFile(home / ".claude.json",
              R"({"numStartups":3,"oauthAccount":{"emailAddress":"ada@example.com","organizationName":"Acme"}})");
    SignInSource source = signIns.credentials(ProviderID::claude)[0].source;
    EXPECT_EQ(source.account, "ada@example.com");
    EXPECT_EQ(source.organization, "Acme");
    EXPECT_EQ(source.plan, "max");

    writeFile(home / ".claude.json",
              R"({"numStartups":4,"oauthAccount":{"emailAddress":"grace@example.org","organizationName":"Navy"}})");
    source = signIns.credentials(ProviderID::claude)[0].source;
    EXPECT_EQ(source.account, "grace@example.org");
    EXPECT_EQ(source.organization, "Navy");
}

TEST_F(ToolSignInsTest, ANewSessionOfTheCodexCLIIsSeenAtTheNextCall) {
    ToolSignIns signIns(environment());
    ASSERT_EQ(signIns.codexLog()->limits->families.at(0).primary->usedPercent, 30.0);
    const std::string line =
        R"({"timestamp":"2025-03-15T07:00:00.000Z","type":"event_msg","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":55.0,"window_minutes":300,"resets_at":1742040000}}}})"
        "\n";
    // A new day's folder (the month's listing changes), then more lines in that file.
    writeFile(home / ".codex/sessions/2025/03/15/rollout-2025-03-15T07-00-00-0196.jsonl", line);
    EXPECT_EQ(signIns.codexLog()->limits->families.at(0).primary->usedPercent, 55.0);
    std::string more = line;
    more.replace(more.find("55.0"), 4, "61.0");
    {
        std::ofstream(home / ".codex/sessions/2025/03/15/rollout-2025-03-15T07-00-00-0196.jsonl", std::ios::app)
            << more;
    }
    EXPECT_EQ(signIns.codexLog()->limits->families.at(0).primary->usedPercent, 61.0);
}

TEST_F(ToolSignInsTest, OddFilesWhereSignInsShouldBeNeverHangOrStopTheNextSource) {
    const fs::path claude = home / ".claude/.credentials.json";
    const fs::path apps = home / ".config/github-copilot/apps.json";
    const fs::path hostsYml = home / ".config/gh/hosts.yml";
    const fs::path codex = home / ".codex/auth.json";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;  // with "FILE" for the shown path
    };
    const Case cases[] = {
        {"FIFO",
         [](const fs::path& f) {
             fs::remove(f);
             makeFIFO(f);
         },
         "FILE is not a regular file; it is not read."},
        {"1 GB sparse file", [](const fs::path& f) { makeSparseFile(f, 1ull << 30); },
         "FILE is larger than 1 MB; it is not read."},
        {"folder",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directories(f);
         },
         "FILE is not a regular file; it is not read."},
        {"symlink loop",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_symlink(f.filename(), f);
         },
         "FILE is not a regular file; it is not read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& file : {claude, apps, hostsYml, codex}) c.make(file);
        ToolSignIns signIns(environment());
        const auto shownReason = [&](const fs::path& file) {
            std::string reason = c.reason;
            return reason.replace(reason.find("FILE"), 4, "~/" + file.lexically_relative(home.path()).string());
        };
        const auto found = withinDeadline([&] { return signIns.credentials(ProviderID::claude); });
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].source.unusableReason, shownReason(claude));
        EXPECT_EQ(withinDeadline([&] { return signIns.credentials(ProviderID::openai); })[0].source.unusableReason,
                  shownReason(codex));

        const auto copilot = withinDeadline([&] { return signIns.credentials(ProviderID::copilot); });
        EXPECT_EQ(summary(copilot), (std::vector<std::pair<SignInSourceKind, std::string>>{
                                        {SignInSourceKind::copilotPlugin, ""},
                                        {SignInSourceKind::copilotPlugin, "gho_hosts"},
                                        {SignInSourceKind::gitHubCLI, ""},
                                        {SignInSourceKind::environment, "ghp_fromEnvironment"},
                                        {SignInSourceKind::environment, "ghp_second"},
                                    }));
        EXPECT_EQ(copilot[0].source.unusableReason, shownReason(apps));
        EXPECT_EQ(copilot[2].source.unusableReason, shownReason(hostsYml));
        for (const fs::path& file : {claude, apps, hostsYml, codex}) fs::remove_all(file);
    }
}

TEST_F(ToolSignInsTest, SymlinkedFilesAreFollowed) {
    // Dotfile managers keep the real file elsewhere.
    const fs::path real = home / "dotfiles/claude-credentials.json";
    writeFile(real, claudeFile(claudeToken, unixTime(3600)));
    fs::remove(home / ".claude/.credentials.json");
    fs::create_symlink(real, home / ".claude/.credentials.json");
    ToolSignIns signIns(environment());
    EXPECT_EQ(signIns.credentials(ProviderID::claude)[0].secret, claudeToken);
}

TEST_F(ToolSignInsTest, NothingInstalledFindsNothing) {
    TemporaryFolder empty;
    ToolSignIns signIns(environmentAt(empty.path(), {}, keyring));
    for (const ProviderID provider : allProviderIDs) EXPECT_TRUE(signIns.credentials(provider).empty());
    EXPECT_FALSE(signIns.codexLog());
    EXPECT_EQ(keyring->calls, 0);
}

TEST_F(ToolSignInsTest, EnvironmentFoldersMoveEveryLookup) {
    TemporaryFolder elsewhere;
    fs::rename(home / ".claude", elsewhere / "claude");
    fs::rename(home / ".codex", elsewhere / "codex");
    fs::rename(home / ".config/gh", elsewhere / "gh");
    ToolEnvironment env = environmentAt(home.path(),
                                        {{"CLAUDE_CONFIG_DIR", (elsewhere / "claude").string()},
                                         {"CODEX_HOME", (elsewhere / "codex").string()},
                                         {"GH_CONFIG_DIR", (elsewhere / "gh").string()}},
                                        keyring);
    ToolSignIns signIns(env);
    EXPECT_EQ(signIns.credentials(ProviderID::claude).size(), 1u);
    EXPECT_EQ(signIns.credentials(ProviderID::openai).size(), 1u);
    ASSERT_TRUE(signIns.codexLog());
    EXPECT_EQ(summary(signIns.credentials(ProviderID::copilot))[2].second, "gho_keyring");
}

TEST_F(ToolSignInsTest, WorkerThreadsMayAskAtOnce) {
    ToolSignIns signIns(environment());
    std::vector<std::thread> workers;
    std::atomic<int> found = 0;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            for (int round = 0; round < 25; ++round) {
                for (const ProviderID provider : allProviderIDs) found += int(signIns.credentials(provider).size());
                if (signIns.codexLog()) ++found;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(found, 4 * 25 * (1 + 5 + 1 + 1 + 1));
}

}  // namespace
}  // namespace tallyglass
