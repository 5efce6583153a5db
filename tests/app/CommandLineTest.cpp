// The headless command line as a user runs it: argument errors, the cached status in its
// three formats, and --refresh end to end through the real adapters, libcurl and a
// loopback server.

#include "ModelTestKit.h"

#include "app/cli/CommandLine.h"
#include "app/store/SettingsStore.h"
#include "app/store/SnapshotCache.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "model/DateTexts.h"
#include "model/UsageHistory.h"
#include "net/HTTPSession.h"
#include "providers/ProviderTable.h"
#include "support/LoopbackServer.h"

#include <QTimer>

#include <gtest/gtest.h>

#include "support/FileText.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tallyglass {
namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { DateTexts::setOverrides({"en_US", "UTC"}); }
    void TearDown() override { DateTexts::setOverrides({}); }

    Outcome run(const std::vector<const char*>& arguments, CommandLineSeams seams = {}) {
        std::vector<std::string> words{"tallyglass"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (!seams.settingsFile) seams.settingsFile = settingsFile;
        std::ostringstream out, err;
        const auto tray = [this](int, char**) {
            ++trayRuns;
            return 7;
        };
        const int status = runCommandLine(static_cast<int>(words.size()), argv.data(), out, err, tray, seams);
        return {status, out.str(), err.str()};
    }

    // Claude's figures as the tray program caches them: 83.4% used, fetched now, the
    // window resetting `resetIn` seconds from now.
    static ProviderSnapshot cacheClaude(SettingsStore& settings, double resetIn) {
        const Date now = Date::now();
        ProviderSnapshot claude = test::snapshotOf(ProviderID::claude, 0.834, now);
        claude.windows[0].resetsAt = now.addingTimeInterval(resetIn);
        SnapshotCache::save(settings, ProviderID::claude, claude);
        return claude;
    }

    test::TempFolder folder;
    std::filesystem::path settingsFile = folder.path() / "settings.json";
    int trayRuns = 0;
};

TEST_F(CommandLineTest, UsageErrorsGoToStderrWithStatusTwo) {
    struct Row {
        std::vector<const char*> arguments;
        const char* complaint;
    };
    const Row rows[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--refresh", "--providers", "claude,gemini"}, "unknown service 'gemini'"},
        {{"--refresh", "--providers"}, "--providers needs a value"},
        {{"--refresh", "--providers="}, "unknown service ''"},
        {{"--refresh", "--status"}, "choose one of"},
        {{"--list-browsers", "--import-cookies", "firefox"}, "choose one of"},
        {{"--import-cookies"}, "--import-cookies needs a value"},
        {{"--import-cookies", "firefox", "--providers", "claude,copilot"}, "Copilot signs in with a token"},
        {{"--list-browsers", "--providers", "claude"}, "--providers only applies to --refresh and --import-cookies"},
        {{"--status", "--json"}, "--json only applies to --refresh"},
        {{"--status", "--format", "xml"}, "unknown --format 'xml'"},
        {{"--refresh", "--format=json"}, "--format only applies to --status"},
        {{"--follow"}, "--follow only applies to --status"},
        {{"--render-preview=out"}, "unknown option '--render-preview=out'"},
    };
    for (const Row& row : rows) {
        const Outcome result = run(row.arguments);
        EXPECT_EQ(result.status, 2) << row.complaint;
        EXPECT_NE(result.err.find(row.complaint), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(settingsFile));
}

TEST_F(CommandLineTest, InformationalModes) {
    const Outcome help = run({"--status", "--bogus", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--refresh"), std::string::npos);

    const Outcome version = run({"-v"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tallyglass ", 0), 0u);

    const Outcome preview = run({"--render-preview", "/tmp/out"});
    EXPECT_EQ(preview.status, 1);
    EXPECT_NE(preview.err.find("--render-preview"), std::string::npos);

    EXPECT_EQ(trayRuns, 0);
    const Outcome bare = run({});
    EXPECT_EQ(bare.status, 7) << "the tray program's own status";
    EXPECT_TRUE(bare.err.empty()) << bare.err;
    EXPECT_EQ(trayRuns, 1);

    // Without its folder the preview flag counts as absent: the tray program, or what
    // the rest of the line asks for.
    EXPECT_EQ(run({"--render-preview"}).status, 7);
    EXPECT_EQ(trayRuns, 2);
    const Outcome status = run({"--status", "--render-preview"});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.out, "\u2014\n");

    EXPECT_NE(help.out.find("--render-preview DIR"), std::string::npos);
    for (const char* option : {"--themes LIST", "--snapshot-file FILE"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
}

TEST_F(CommandLineTest, StatusReportsTheCacheInEachFormat) {
    SettingsStore settings(settingsFile);
    const ProviderSnapshot claude = cacheClaude(settings, 7'530);
    SnapshotCache::save(settings, ProviderID::cursor, test::snapshotOf(ProviderID::cursor, 0.55, claude.fetchedAt));

    const Outcome text = run({"--status"});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "Cl 17% \u00b7 2h05m\n");

    const Outcome waybar = run({"--status", "--format=waybar"});
    EXPECT_EQ(waybar.status, 0);
    ASSERT_EQ(waybar.out.find('\n'), waybar.out.size() - 1) << "one line";
    const auto document = nlohmann::json::parse(waybar.out);
    EXPECT_EQ(document["text"], "Cl 17% \u00b7 2h05m");
    EXPECT_EQ(document["class"], "critical");  // 0.166 left is at most a fifth
    EXPECT_EQ(document["percentage"], 83);     // used, for format-icons
    EXPECT_EQ(document["alt"], "claude");
    EXPECT_EQ(document["tooltip"],
              "Claude: Pro \u00b7 Weekly 17% left \u00b7 resets in 2 hours\n"
              "Copilot: Not connected\n"
              "Cursor: Pro \u00b7 Weekly 45% left\n"
              "ChatGPT: Not connected");

    const Outcome json = run({"--status", "--format", "json"});
    EXPECT_EQ(json.status, 0);
    const auto array = nlohmann::json::parse(json.out);
    ASSERT_EQ(array.size(), 4u);
    EXPECT_EQ(array[0]["provider"], "claude");
    EXPECT_EQ(ProviderSnapshot::fromJSONText(array[0]["snapshot"].dump()), claude);
    EXPECT_EQ(array[1]["provider"], "copilot");
    EXPECT_TRUE(array[1]["snapshot"].is_null());
    EXPECT_EQ(array[1]["status"], "Not connected");
}

// A status bar's output that goes away after `lines` lines: the write that completes the
// last one fails, which is how --status --follow learns that its reader has gone.
class LinesThenGone : public std::stringbuf {
public:
    explicit LinesThenGone(int lines) : lines_(lines) {}

protected:
    int sync() override {
        const std::string text = str();
        return std::count(text.begin(), text.end(), '\n') >= lines_ ? -1 : 0;
    }

private:
    int lines_;
};

// The cached figures do not change, yet the countdown in the line moves on as the minute
// turns, and a following status bar gets the new line.
TEST_F(CommandLineTest, StatusFollowRedrawsTheCountdownAsTheMinuteTurns) {
    SettingsStore settings(settingsFile);
    // 2h05m and half a second: "2h05m" now, "2h04m" half a second later.
    cacheClaude(settings, 7'500.5);

    LinesThenGone buffer(2);
    std::ostream out(&buffer);
    std::ostringstream err;
    std::string words[] = {"tallyglass", "--status", "--follow"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
    // Safety net only: a follower that never redraws would wait for ever. (It ends every
    // event loop of the thread, which is acceptable for a test that has failed.)
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    deadline.start(10'000);
    CommandLineSeams seams;
    seams.settingsFile = settingsFile;
    const int status = runCommandLine(3, argv, out, err, {}, seams);
    deadline.stop();

    EXPECT_EQ(status, 1) << "the reader went away";
    EXPECT_EQ(buffer.str(), "Cl 17% \u00b7 2h05m\nCl 17% \u00b7 2h04m\n");
}

TEST_F(CommandLineTest, StatusWithNothingCachedOrACorruptFile) {
    EXPECT_EQ(run({"--status"}).out, "\u2014\n");
    const auto waybar = nlohmann::json::parse(run({"--status", "--format", "waybar"}).out);
    EXPECT_EQ(waybar["class"], "normal");
    EXPECT_FALSE(waybar.contains("percentage"));
    EXPECT_FALSE(waybar.contains("alt"));

    {
        std::ofstream corrupt(settingsFile);
        corrupt << "{\"snapshot.v2.claude\": {\"provider\": 7";
    }
    const Outcome status = run({"--status"});
    EXPECT_EQ(status.status, 0);
    EXPECT_EQ(status.out, "\u2014\n");
    // The user is told why there are no figures, on stderr so a bar's input stays clean.
    EXPECT_EQ(status.err, "tallyglass: The settings file " + settingsFile.string() + " is not valid settings.\n");
    // One too large to parse (a 200 MB file once took 22 s per key) is not read at all.
    std::filesystem::resize_file(settingsFile, 200'000'000);  // sparse
    EXPECT_EQ(run({"--status"}).err,
              "tallyglass: The settings file " + settingsFile.string() + " is larger than 16 MB; it is not read.\n");
    std::filesystem::resize_file(settingsFile, 0);
    {
        std::ofstream corrupt(settingsFile);
        corrupt << "{\"snapshot.v2.claude\": {\"provider\": 7";
    }
    const Outcome json = run({"--status", "--format", "json"});
    EXPECT_TRUE(nlohmann::json::accept(json.out)) << json.out;
    EXPECT_EQ(json.err, status.err);
    // A bar says so instead of showing an empty meter.
    const auto broken = nlohmann::json::parse(run({"--status", "--format", "waybar"}).out);
    EXPECT_EQ(broken["class"], "error");
    EXPECT_EQ(broken["tooltip"], "The settings file " + settingsFile.string() + " is not valid settings.");
    EXPECT_TRUE(std::filesystem::exists(settingsFile)) << "only read, never replaced";
}

// Real adapters against a loopback server: Cursor answers with its fixtures, Claude
// turns the session away.
TEST_F(CommandLineTest, RefreshPrintsJSONAndSavesWhatTheAppWould) {
    Cookie session;
    session.name = "WorkosCursorSessionToken";
    session.value = "user_01%3A%3Asess";
    session.domain = "127.0.0.1";
    Cookie claudeSession{.name = "sessionKey", .value = "sk-ant-sid01-gone", .domain = "127.0.0.1"};
    ASSERT_TRUE(CookiesFile::write(folder.path() / "cookies.txt", {session, claudeSession}));
    CookieStore cookies(folder.path() / "cookies.txt", nullptr);

    test::LoopbackServer server;
    server.serveFixture("/api/auth/me", "cursor/me.json");
    server.serveFixture("/api/usage-summary", "cursor/usage_summary.json");
    server.serveFixture("/api/usage", "cursor/usage.json");
    server.serveFixture("/api/auth/stripe", "cursor/stripe.json");
    server.serveFixture("/api/dashboard/get-monthly-invoice", "cursor/invoice.json");
    server.serveFixture("/api/dashboard/get-hard-limit", "cursor/hard_limit.json");
    server.reply("/api/organizations", test::Reply{.status = 401, .body = "{}"});

    CommandLineSeams seams;
    seams.makeProviders = [&](std::shared_ptr<HTTPSession> session) {
        return makeProviderTable(std::move(session), ProviderOrigins::allAt(server.url()));
    };
    seams.cookies = &cookies;
    seams.tools = [&] { return test::noTools(folder.path()); };

    const Outcome result = run({"--refresh", "--json", "--providers", "cursor,claude"}, seams);

    EXPECT_EQ(result.status, 1) << result.err;  // Claude failed
    const auto array = nlohmann::json::parse(result.out);
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0]["provider"], "claude");
    EXPECT_TRUE(array[0]["errorIsAuth"].get<bool>());
    EXPECT_TRUE(array[0]["error"].is_string());
    EXPECT_FALSE(array[0].contains("snapshot"));

    EXPECT_EQ(array[1]["provider"], "cursor");
    ASSERT_TRUE(array[1].contains("snapshot")) << result.out;
    EXPECT_EQ(array[1]["source"]["kind"], "session");
    EXPECT_EQ(array[1]["source"]["name"], "cursor.com session");
    const auto snapshot = ProviderSnapshot::fromJSONText(array[1]["snapshot"].dump());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->plan, "Pro Plus");
    EXPECT_FALSE(snapshot->windows.empty());

    // The cache and the history are written exactly as after a refresh in the tray.
    const SettingsStore settings(settingsFile);
    EXPECT_EQ(SnapshotCache::load(settings, ProviderID::cursor), snapshot);
    EXPECT_FALSE(settings.value(SnapshotCache::key(ProviderID::claude)));
    const UsageHistory history = UsageHistory::fromJSON(settings.value("usage.history.v1").value());
    EXPECT_FALSE(history.samples(ProviderID::cursor, snapshot->windows[0].label).empty());
    EXPECT_TRUE(server.requests("/api/auth/me").size() >= 1);

    // The plain form: one line per service.
    const Outcome lines = run({"--refresh", "--providers=cursor"}, seams);
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(lines.out.rfind("Cursor: Pro Plus \u00b7 ", 0), 0u) << lines.out;
}

// A stopped --refresh or a backup tool may hold the settings lock for ever: a refresh
// waits a few seconds, saves nothing, says so, and keeps the exit status of the services.
TEST_F(CommandLineTest, ARefreshWhileAnotherHoldsTheSettingsSavesNothingAndSaysSo) {
    Cookie session{.name = "WorkosCursorSessionToken", .value = "user_01%3A%3Asess", .domain = "127.0.0.1"};
    ASSERT_TRUE(CookiesFile::write(folder.path() / "cookies.txt", {session}));
    CookieStore cookies(folder.path() / "cookies.txt", nullptr);
    test::LoopbackServer server;
    for (const auto& [path, fixture] : {std::pair{"/api/auth/me", "cursor/me.json"},
                                        {"/api/usage-summary", "cursor/usage_summary.json"},
                                        {"/api/usage", "cursor/usage.json"},
                                        {"/api/auth/stripe", "cursor/stripe.json"},
                                        {"/api/dashboard/get-monthly-invoice", "cursor/invoice.json"},
                                        {"/api/dashboard/get-hard-limit", "cursor/hard_limit.json"}}) {
        server.serveFixture(path, fixture);
    }
    CommandLineSeams seams;
    seams.makeProviders = [&](std::shared_ptr<HTTPSession> session) {
        return makeProviderTable(std::move(session), ProviderOrigins::allAt(server.url()));
    };
    seams.cookies = &cookies;
    seams.tools = [&] { return test::noTools(folder.path()); };
    SettingsStore(settingsFile).setValue("app.theme", "graphite");
    const std::string before = test::fileText(settingsFile);

    const int holder = ::open((settingsFile.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const Outcome held = run({"--refresh", "--providers", "cursor"}, seams);
    ::close(holder);

    EXPECT_EQ(held.status, 0) << held.err;
    EXPECT_EQ(held.out.rfind("Cursor: Pro Plus", 0), 0u) << held.out;
    EXPECT_EQ(held.err, "tallyglass: another tallyglass is holding the settings; nothing was saved\n");
    EXPECT_EQ(test::fileText(settingsFile), before);

    // Once it is let go, the next refresh saves as always.
    const Outcome free = run({"--refresh", "--providers", "cursor"}, seams);
    EXPECT_EQ(free.err, "");
    EXPECT_TRUE(SnapshotCache::load(SettingsStore(settingsFile), ProviderID::cursor));
}

// What was found, where, and which one Automatic would use; never a token. Claude Code's
// file as Claude Code writes it, a GitHub token in the environment, a pinned choice.
TEST_F(CommandLineTest, ListSourcesNamesEverySignInAndNoSecret) {
    const std::string token = "sk-ant-oat01-listedTokenNeverPrinted0123456789abcdefghijkl";
    const std::filesystem::path home = folder.path() / "home";
    std::filesystem::create_directories(home / ".claude");
    std::ofstream(home / ".claude" / ".credentials.json")
        << R"({"claudeAiOauth":{"accessToken":")" << token
        << R"(","refreshToken":"sk-ant-ort01-x","expiresAt":4102444800000,"scopes":["user:inference"],"subscriptionType":"pro"}})";
    CookieStore cookies(folder.path() / "cookies.txt", nullptr);
    {
        SettingsStore settings(settingsFile);
        settings.setValue("signin.pinned.v1", {{"copilot", "environment"}});
    }
    CommandLineSeams seams;
    seams.cookies = &cookies;
    seams.tools = [&] {
        ToolEnvironment environment = test::noTools(home);
        environment.variable = [](const std::string& name) {
            return name == "GH_TOKEN" ? std::optional<std::string>("ghp_fromTheEnvironment0123456789") : std::nullopt;
        };
        return environment;
    };

    const Outcome listed = run({"--list-sources"}, seams);

    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("Claude\n  Claude Code: ~/.claude/.credentials.json \u00b7 pro"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("pro \u00b7 expires Jan 1, 2100"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("usable (Automatic uses this)"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Cursor\n  no sign-in found\n  sign in with: Automatic"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("sign in with: $GH_TOKEN (pinned)"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find(token), std::string::npos);
    EXPECT_EQ(listed.out.find("ghp_fromTheEnvironment"), std::string::npos);
}

// Text from tool files reaches the terminal without its escape sequences, control
// characters or line breaks: a plan that would recolour the terminal, retitle it or start
// a line of its own is printed as plain text on its own line.
TEST_F(CommandLineTest, ListSourcesPrintsToolTextWithoutEscapesOrLineBreaks) {
    const std::filesystem::path home = folder.path() / "home";
    std::filesystem::create_directories(home / ".claude");
    std::ofstream(home / ".claude" / ".credentials.json")
        << R"({"claudeAiOauth":{"accessToken":"sk-ant-oat01-x","refreshToken":"sk-ant-ort01-x",)"
        << R"("expiresAt":4102444800000,"scopes":["user:inference"],)"
        << R"("subscriptionType":"pro\u001b[31m red\u001b[0m\nFAKE: line\u001b]0;title\u0007\u009b2J end"}})";
    CookieStore cookies(folder.path() / "cookies.txt", nullptr);
    CommandLineSeams seams;
    seams.cookies = &cookies;
    seams.tools = [&] { return test::noTools(home); };

    const Outcome listed = run({"--list-sources"}, seams);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("Claude Code: ~/.claude/.credentials.json \u00b7 pro red FAKE: line end"),
              std::string::npos)
        << listed.out;
    for (const char control : {'\x1b', '\x07', '\r'}) EXPECT_EQ(listed.out.find(control), std::string::npos);
    EXPECT_EQ(listed.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(listed.out.find("\nFAKE"), std::string::npos);
}

// A one-shot refresh does not try again by itself: its words do not say it will, and its
// deadline bounds the retries it does make.
TEST_F(CommandLineTest, ARefreshSaysWhatHappenedWithoutPromisingARetry) {
    Cookie session{.name = "WorkosCursorSessionToken", .value = "user_01%3A%3Asess", .domain = "127.0.0.1"};
    ASSERT_TRUE(CookiesFile::write(folder.path() / "cookies.txt", {session}));
    CookieStore cookies(folder.path() / "cookies.txt", nullptr);
    test::LoopbackServer server;
    server.reply("/api/auth/me", test::Reply{.status = 500, .body = "{}"});
    server.reply("/api/usage-summary", test::Reply{.status = 500, .body = "{}"});
    CommandLineSeams seams;
    seams.makeProviders = [&](std::shared_ptr<HTTPSession> session) {
        return makeProviderTable(std::move(session), ProviderOrigins::allAt(server.url()));
    };
    seams.cookies = &cookies;
    seams.tools = [&] { return test::noTools(folder.path()); };
    seams.refreshDeadline = std::chrono::milliseconds(2500);

    const Outcome result = run({"--refresh", "--providers", "cursor"}, seams);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Cursor: Server error (500).\n");
    const Outcome json = run({"--refresh", "--json", "--providers", "cursor"}, seams);
    EXPECT_EQ(nlohmann::json::parse(json.out)[0]["error"], "Server error (500).");
}

// Copies of browser cookie databases that a killed run left in $TMPDIR go at the start of
// every run that may read a browser, before it reads one (or whether it does at all).
TEST_F(CommandLineTest, BrowserModesRemoveTheCopiesAKilledRunLeft) {
    const char* previous = std::getenv("TMPDIR");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    const std::filesystem::path emptyHome = folder.path() / "empty-home";
    std::filesystem::create_directories(emptyHome);
    const struct {
        const char* name;
        std::vector<const char*> arguments;
    } cases[] = {
        {"--list-browsers", {"--list-browsers"}},
        {"--import-cookies", {"--import-cookies", "firefox:nothing-here", "--providers", "claude"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path temporary = folder.path() / (std::string("tmp") + c.arguments[0]);
        const std::filesystem::path left = temporary / "tallyglass-cookies-Ab12Cd";
        std::filesystem::create_directories(left);
        std::ofstream(left / "cookies.sqlite") << "plain text cookies";
        const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(left, hourAgo);
        ::setenv("TMPDIR", temporary.c_str(), 1);
        CommandLineSeams seams;
        seams.home = emptyHome;
        (void)run(c.arguments, seams);
        EXPECT_FALSE(std::filesystem::exists(left));
    }
    if (saved) {
        ::setenv("TMPDIR", saved->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

// Claude Code's sign-in on a Max 20x plan with extra usage switched on: the spend window,
// the newer weekly windows, the plan's multiplier and the account reach --refresh --json.
TEST_F(CommandLineTest, ClaudeCodesExtraUsagePlanAndAccountReachTheRefreshJSON) {
    const std::filesystem::path home = folder.path() / "home";
    std::filesystem::create_directories(home / ".claude");
    std::ofstream(home / ".claude" / ".credentials.json")
        << R"({"claudeAiOauth":{"accessToken":"sk-ant-oat01-extraUsageFixture0123456789abcdef",)"
        << R"("refreshToken":"sk-ant-ort01-x","expiresAt":4102444800000,"scopes":["user:inference","user:profile"],)"
        << R"("subscriptionType":"max","rateLimitTier":"default_claude_max_20x"}})";
    std::ofstream(home / ".claude.json")
        << R"({"numStartups":40,"projects":{"/home/ada/src/engine":{"allowedTools":[]}},)"
        << R"("oauthAccount":{"accountUuid":"5f0c2f1e-1111-4a5b-9c8d-0e1f2a3b4c5d","emailAddress":"ada@example.com",)"
        << R"("organizationUuid":"9a8b7c6d-2222-4e5f-8a9b-0c1d2e3f4a5b","organizationName":"Analytical Engines Ltd"}})";
    CookieStore cookies(folder.path() / "cookies.txt", nullptr);
    test::LoopbackServer server;
    server.serveFixture("/api/oauth/usage", "claude/oauth-usage-max20x.json");

    CommandLineSeams seams;
    seams.makeProviders = [&](std::shared_ptr<HTTPSession> session) {
        return makeProviderTable(std::move(session), ProviderOrigins::allAt(server.url()));
    };
    seams.cookies = &cookies;
    seams.tools = [&] { return test::noTools(home); };

    const Outcome result = run({"--refresh", "--json", "--providers", "claude"}, seams);

    ASSERT_EQ(result.status, 0) << result.err << result.out;
    const auto array = nlohmann::json::parse(result.out);
    ASSERT_EQ(array.size(), 1u);
    const auto snapshot = ProviderSnapshot::fromJSONText(array[0]["snapshot"].dump());
    ASSERT_TRUE(snapshot) << result.out;
    EXPECT_EQ(snapshot->plan, "Max 20\u00d7");
    EXPECT_EQ(snapshot->accountLabel, "ada@example.com \u00b7 Analytical Engines Ltd");
    std::vector<std::string> labels;
    for (const QuotaWindow& w : snapshot->windows) labels.push_back(w.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Session (5h)", "Weekly \u2014 all models", "Weekly \u2014 Cowork",
                                        "Weekly \u2014 OAuth Apps", "Weekly \u2014 Sonnet", "Extra usage credits"}));
    const QuotaWindow& spend = snapshot->windows.back();
    EXPECT_EQ(spend.unit, QuotaUnit::usd);
    EXPECT_DOUBLE_EQ(spend.used.value_or(0), 11.11);
    EXPECT_DOUBLE_EQ(spend.limit.value_or(0), 111.11);
    EXPECT_NEAR(spend.usedFraction.value_or(0), 0.1, 1e-3);
    EXPECT_EQ(array[0]["source"]["account"], "ada@example.com");
}

// What a service says when it turns a request away reaches the banner (the status's error,
// which --refresh --json prints) in its own words. A refusal that is not about the sign-in
// neither asks to sign in again nor sends the chain on to the next sign-in.
TEST_F(CommandLineTest, AServicesOwnWordsReachTheBanner) {
    struct Service {
        ProviderID id;
        std::vector<std::string> paths;  // the requests that answer with the case's reply
    };
    const std::vector<Service> services{
        {ProviderID::claude, {"/api/organizations"}},
        {ProviderID::copilot, {"/copilot_internal/user"}},
        {ProviderID::cursor, {"/api/auth/me", "/api/usage-summary"}},
        {ProviderID::openai, {"/backend-api/me", "/backend-api/wham/usage"}},
    };
    struct Case {
        const char* name;
        std::map<ProviderID, test::Reply> replies;
        std::map<ProviderID, std::string> banners;
    };
    const auto json = [](int status, std::string body) {
        return test::Reply{.status = status, .body = std::move(body)};
    };
    const std::vector<Case> cases{
        {"403 not about the sign-in",
         {{ProviderID::claude, json(403, R"({"type":"error","error":{"type":"permission_error",)"
                                         R"("message":"Usage reporting is turned off for your organization."}})")},
          {ProviderID::copilot,
           json(403, R"({"message":"Copilot has been disabled by your organization's administrator.",)"
                     R"("documentation_url":"https://docs.github.com/rest"})")},
          {ProviderID::cursor, json(403, R"({"error":"Team admins have hidden usage from members."})")},
          {ProviderID::openai, json(403, R"({"detail":"Codex is disabled for this workspace."})")}},
         {{ProviderID::claude, "Usage reporting is turned off for your organization."},
          {ProviderID::copilot, "Copilot has been disabled by your organization's administrator."},
          {ProviderID::cursor, "Team admins have hidden usage from members."},
          {ProviderID::openai, "Codex is disabled for this workspace."}}},
        {"400 with a readable message",
         {{ProviderID::claude, json(400, R"({"type":"error","error":{"type":"invalid_request_error",)"
                                         R"("message":"This organization cannot report usage yet."}})")},
          {ProviderID::copilot,
           json(400, R"({"error":"invalid_request","error_description":"The plan of this account is not known."})")},
          {ProviderID::cursor,
           test::Reply{.status = 400, .body = "Team not found for this user\n", .contentType = "text/plain"}},
          {ProviderID::openai, json(400, R"({"detail":{"message":"Unsupported account type for usage."}})")}},
         {{ProviderID::claude, "This organization cannot report usage yet."},
          {ProviderID::copilot, "The plan of this account is not known."},
          {ProviderID::cursor, "Team not found for this user"},
          {ProviderID::openai, "Unsupported account type for usage."}}},
    };

    Cookie claudeSession{.name = "sessionKey", .value = "sk-ant-sid01-banner", .domain = "127.0.0.1"};
    Cookie cursorSession{.name = "WorkosCursorSessionToken", .value = "user_01%3A%3Asess", .domain = "127.0.0.1"};
    Cookie openAISession{
        .name = "__Secure-next-auth.session-token", .value = "eyJhbGciOiJkaXIi.banner", .domain = "127.0.0.1"};
    ASSERT_TRUE(CookiesFile::write(folder.path() / "cookies.txt", {claudeSession, cursorSession, openAISession}));
    CookieStore cookies(folder.path() / "cookies.txt", nullptr);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LoopbackServer server;
        for (const Service& service : services) {
            for (const std::string& path : service.paths) server.reply(path, c.replies.at(service.id));
        }
        CommandLineSeams seams;
        seams.makeProviders = [&](std::shared_ptr<HTTPSession> session) {
            return makeProviderTable(std::move(session), ProviderOrigins::allAt(server.url()));
        };
        seams.cookies = &cookies;
        seams.tools = [&] {
            // Two GitHub tokens: a refusal that is not about the sign-in must not move on
            // to the second.
            ToolEnvironment environment = test::noTools(folder.path() / "home");
            environment.variable = [](const std::string& name) -> std::optional<std::string> {
                if (name == "GH_TOKEN") return "ghp_first0123456789abcdefghijklmnopqrstu";
                if (name == "GITHUB_TOKEN") return "ghp_second0123456789abcdefghijklmnopqrs";
                return std::nullopt;
            };
            return environment;
        };

        const Outcome result = run({"--refresh", "--json"}, seams);

        EXPECT_EQ(result.status, 1);
        const auto array = nlohmann::json::parse(result.out);
        ASSERT_EQ(array.size(), services.size()) << result.out;
        for (const auto& entry : array) {
            const ProviderID id = *providerIDFromRawValue(entry["provider"].get<std::string>());
            SCOPED_TRACE(entry["provider"].get<std::string>());
            EXPECT_EQ(entry["error"], c.banners.at(id)) << entry.dump();
            EXPECT_FALSE(entry["errorIsAuth"].get<bool>());
        }
        EXPECT_EQ(server.requests("/copilot_internal/user").size(), 1u) << "neither retried nor the next token";
    }
}

}  // namespace
}  // namespace tallyglass
