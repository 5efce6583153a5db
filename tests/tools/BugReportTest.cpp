// The bug-report link: the diagnostics text line by line, the address it travels in, the
// machine description, and the button's action against the real keyring of the test
// session (scripts/test-session).

#include "app/ModelTestKit.h"

#include "app/AppModel.h"
#include "app/store/SettingsStore.h"
#include "auth/CookieStore.h"
#include "auth/KeychainError.h"
#include "auth/KeychainStore.h"
#include "model/ProviderTraits.h"
#include "tools/BugReport.h"
#include "tools/BuildVersion.h"
#include "tools/SystemDescription.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

// Splits on every '\n' and keeps the piece after the last one, so "a\n" gives {"a", ""} and an
// empty text gives {""}; when find returns npos, substr takes the rest of the text.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

// A status whose snapshot comes from test::snapshotOf, with its plan replaced and its windows
// resized to `windows` default entries; only their count shows in a diagnostics line.
ProviderStatus withSnapshot(ProviderID id, std::optional<std::string> plan, int windows) {
    ProviderStatus status;
    status.snapshot = test::snapshotOf(id, 0.5, Date{700'000'000});
    status.snapshot->plan = std::move(plan);
    status.snapshot->windows.resize(static_cast<std::size_t>(windows));
    return status;
}

// With no statuses and nothing configured, each service still gets a line, in the order claude,
// copilot, cursor, openai, after two header lines and a blank one; such a line has no "ok" or
// error part. A trailing newline would make linesOf return an eighth, empty line.
TEST(BugReportDiagnostics, HeaderThenOneLinePerServiceInOrder) {
    const std::string text = BugReport::diagnostics(BugReport::systemHeader(), {}, {});
    EXPECT_NE(text.back(), '\n');
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 7u) << text;
    EXPECT_EQ(lines[0], "app:  " + BugReport::appVersion());
    EXPECT_EQ(lines[1], "os:   " + BugReport::osVersion() + " (" + BugReport::architecture() + ")");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "claude    plan=\u2014  creds=no  windows=0");
    EXPECT_EQ(lines[4], "copilot   plan=\u2014  creds=no  windows=0");
    EXPECT_EQ(lines[5], "cursor    plan=\u2014  creds=no  windows=0");
    EXPECT_EQ(lines[6], "openai    plan=\u2014  creds=no  windows=0");
}

// The rows pin how a line is built: "ok" only with a snapshot and no error, the error text even
// beside a stale snapshot, "detail=" after the error, and creds taken from the configured set
// alone, so copilot with a snapshot but not configured reads creds=no. errorIsAuth leaves the line
// unchanged.
TEST(BugReportDiagnostics, ServiceLines) {
    ProviderStatus stale = withSnapshot(ProviderID::cursor, "Pro", 2);
    stale.error = "Cursor is not responding \u2014 try again later.";
    ProviderStatus failedWithout;
    failedWithout.error = "Session expired \u2014 click Connect to sign in again.";
    failedWithout.errorIsAuth = true;
    ProviderStatus unreachable;
    unreachable.error = "Can't reach claude.ai \u2014 check your connection.";
    unreachable.errorDetail = "Failed to connect to claude.ai port 443 after 0 ms: Couldn't connect to server";

    struct Row {
        const char* name;
        ProviderID id;
        ProviderStatus status;
        bool configured;
        std::string line;
    };
    const Row rows[] = {
        {"connected", ProviderID::claude, withSnapshot(ProviderID::claude, "Max 20\u00d7", 3), true,
         "claude    plan=Max 20\u00d7  creds=yes  windows=3  ok"},
        {"status without snapshot or error", ProviderID::claude, ProviderStatus{}, false,
         "claude    plan=\u2014  creds=no  windows=0"},
        {"stale snapshot and an error", ProviderID::cursor, stale, true,
         "cursor    plan=Pro  creds=yes  windows=2  error=Cursor is not responding \u2014 try again later."},
        {"error without snapshot", ProviderID::openai, failedWithout, false,
         "openai    plan=\u2014  creds=no  windows=0  error=Session expired \u2014 click Connect to sign in again."},
        {"transport failure with the transport's own text", ProviderID::claude, unreachable, true,
         "claude    plan=\u2014  creds=yes  windows=0  error=Can't reach claude.ai \u2014 check your connection."
         "  detail=Failed to connect to claude.ai port 443 after 0 ms: Couldn't connect to server"},
        {"snapshot without plan", ProviderID::openai, withSnapshot(ProviderID::openai, std::nullopt, 0), true,
         "openai    plan=\u2014  creds=yes  windows=0  ok"},
        {"copilot shown but its token unreadable", ProviderID::copilot,
         withSnapshot(ProviderID::copilot, "Business", 3), false, "copilot   plan=Business  creds=no  windows=3  ok"},
    };
    for (const Row& row : rows) {
        std::set<ProviderID> configured;
        if (row.configured) configured.insert(row.id);
        const std::vector<std::string> lines =
            linesOf(BugReport::diagnostics(BugReport::systemHeader(), {{row.id, row.status}}, configured));
        const auto index = 3 + static_cast<std::size_t>(row.id);
        ASSERT_EQ(lines.size(), 7u) << row.name;
        EXPECT_EQ(lines[index], row.line) << row.name;
    }
}

// The query is template, then provider only when one is given (by display name, openai as
// ChatGPT), then diagnostics, with every reserved character escaped: a space as %20, '&' as %26,
// '+' as %2B so the page cannot read it as a space, '=' as %3D, and the em dash as its UTF-8 bytes
// %E2%80%94.
TEST(BugReportURL, QueryItemsInOrderAndFullyEncoded) {
    const std::string diagnostics = "app:  0.1.0 (?)\n\nclaude    plan=\u2014  a&b=c+d e";
    struct Row {
        std::optional<ProviderID> provider;
        const char* expectedQuery;
    };
    const Row rows[] = {
        {std::nullopt,
         "template=bug_report.yml&diagnostics=app%3A%20%200.1.0%20%28%3F%29%0A%0Aclaude%20%20%20%20plan%3D%E2%80%94"
         "%20%20a%26b%3Dc%2Bd%20e"},
        {ProviderID::openai,
         "template=bug_report.yml&provider=ChatGPT&diagnostics=app%3A%20%200.1.0%20%28%3F%29%0A%0Aclaude%20%20%20%20"
         "plan%3D%E2%80%94%20%20a%26b%3Dc%2Bd%20e"},
    };
    for (const Row& row : rows) {
        const QUrl url = BugReport::newIssueURL(diagnostics, row.provider);
        ASSERT_TRUE(url.isValid());
        const QByteArray encoded = url.toEncoded();
        EXPECT_TRUE(encoded.startsWith("https://github.com/tallyglass/tallyglass/issues/new?"))
            << encoded.toStdString();
        EXPECT_EQ(url.query(QUrl::FullyEncoded).toStdString(), row.expectedQuery);
        // And the page reads the text back exactly.
        const QUrlQuery query(url);
        EXPECT_EQ(query.queryItemValue("diagnostics", QUrl::FullyDecoded).toStdString(), diagnostics);
    }
    EXPECT_EQ(QUrlQuery(BugReport::newIssueURL("x", ProviderID::copilot)).queryItemValue("provider").toStdString(),
              "Copilot");
}

// The link preselects the service in the issue form's dropdown, which only works while the
// form lists exactly the names the program sends.
TEST(BugReportURL, IssueFormListsEveryServiceByItsName) {
    // TALLYGLASS_ISSUE_FORM is the form's path, given by the build. Any line with "id: " opens or
    // closes the provider field; inside it, "options:" starts the list, each "- " line adds the
    // text after the dash, and the first other line ends the list.
    std::ifstream form(TALLYGLASS_ISSUE_FORM);
    ASSERT_TRUE(form) << TALLYGLASS_ISSUE_FORM;
    std::vector<std::string> options;
    bool inProviderField = false;
    bool inOptions = false;
    for (std::string line; std::getline(form, line);) {
        if (line.find("id: ") != std::string::npos) inProviderField = line.find("id: provider") != std::string::npos;
        if (!inProviderField) continue;
        if (line.find("options:") != std::string::npos) {
            inOptions = true;
        } else if (inOptions && line.find("- ") != std::string::npos) {
            options.push_back(line.substr(line.find("- ") + 2));
        } else if (inOptions) {
            inOptions = false;
        }
    }
    std::vector<std::string> names;
    // Compared as vectors, so the form must list the same names in the order of allProviderTraits,
    // with nothing extra.
    for (const ProviderTraits& row : allProviderTraits()) names.emplace_back(row.displayName);
    EXPECT_EQ(options, names);
}

TEST(BugReportSystem, VersionsAndMachine) {
    // Three dotted numbers, then in parentheses either "?" or at least four lowercase hex digits;
    // BuildVersion::text puts "?" in place of each empty part.
    EXPECT_TRUE(std::regex_match(BugReport::appVersion(), std::regex(R"(\d+\.\d+\.\d+ \((\?|[0-9a-f]{4,})\))")))
        << BugReport::appVersion();
    EXPECT_EQ(BuildVersion::text("0.1.0", ""), "0.1.0 (?)");
    EXPECT_EQ(BuildVersion::text("", ""), "? (?)");
    EXPECT_FALSE(BugReport::architecture().empty());
    EXPECT_EQ(BugReport::osVersion().find('\n'), std::string::npos);

    struct Row {
        const char* osRelease;
        std::optional<std::string> prettyName;
    };
    // The rows cover double quotes, single quotes, a bare value ending in CRLF, backslash escapes
    // that are unescaped, a commented-out key that is ignored, and an empty value or an empty file
    // giving no name.
    const Row rows[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
        {"PRETTY_NAME=Gentoo\r\n", "Gentoo"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\$HOME\"", "Say \"hi\" $HOME"},
        {"# PRETTY_NAME=\"commented\"\nNAME=x\n", std::nullopt},
        {"PRETTY_NAME=\"\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SystemDescription::prettyName(row.osRelease), row.prettyName) << row.osRelease;

    // The kernel release is cut to its dotted version ("6.1.0-18-amd64" gives "6.1.0"), a release
    // without one is kept as is, and with no release only "Linux" follows the pretty name.
    EXPECT_EQ(SystemDescription::osVersion("Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64"),
              "Debian GNU/Linux 12 (bookworm), Linux 6.1.0");
    EXPECT_EQ(SystemDescription::osVersion(std::nullopt, "6.8.12"), "Linux 6.8.12");
    EXPECT_EQ(SystemDescription::osVersion("Fedora Linux 40", std::nullopt), "Fedora Linux 40, Linux");
    EXPECT_EQ(SystemDescription::osVersion(std::nullopt, "custom-kernel"), "Linux custom-kernel");
}

// The button's action, with the page opening captured and the keyring real.
class BugReportButton : public ::testing::Test {
protected:
    // The keyring is real and outlives the test, so each test starts without a stored token and
    // leaves none behind.
    void SetUp() override { KeychainStore::remove("github.pat"); }
    void TearDown() override { KeychainStore::remove("github.pat"); }

    // Only claude and copilot have snapshots, and the empty ProviderTable gives the model no
    // adapters; the selected tab decides the provider item of the link.
    std::unique_ptr<AppModel> previewModel(ProviderID selected) {
        std::vector<ProviderSnapshot> snapshots{withSnapshot(ProviderID::claude, "Pro", 2).snapshot.value(),
                                                withSnapshot(ProviderID::copilot, "Business", 3).snapshot.value()};
        auto model = std::make_unique<AppModel>(std::move(snapshots), settings, cookies, ProviderTable{});
        model->setSelectedTab(selected);
        return model;
    }

    // Presses the button and waits for the page it opens.
    QUrl press(AppModel& model, BugReport::OpenNewIssueActions actions = {}) {
        // openURL is replaced, so no browser starts. value_or gives an empty QUrl when the page
        // never opens, so that later checks fail instead of throwing.
        std::optional<QUrl> opened;
        actions.openURL = [&](const QUrl& url) { opened = url; };
        BugReport::openNewIssue(model, std::move(actions));
        EXPECT_FALSE(opened) << "opens only after the keyring answered, on a later turn of the event loop";
        EXPECT_TRUE(test::pumpUntil([&] { return opened.has_value(); }));
        return opened.value_or(QUrl());
    }

    static std::string diagnosticsOf(const QUrl& url) {
        return QUrlQuery(url).queryItemValue("diagnostics", QUrl::FullyDecoded).toStdString();
    }

    // Declared before settings and cookies, so the folder exists before they use its path and is
    // removed only after they are destroyed.
    test::TempFolder folder;
    SettingsStore settings{folder.path() / "settings.json"};
    CookieStore cookies{folder.path() / "cookies.txt", nullptr};
};

// Copilot's creds follow a readable token in the keyring, not its snapshot; cursor, selected but
// without a snapshot, is still named in the provider item.
TEST_F(BugReportButton, CopilotCountsAsConfiguredOnlyWithAReadableToken) {
    const auto model = previewModel(ProviderID::cursor);

    const QUrl without = press(*model);
    EXPECT_EQ(QUrlQuery(without).queryItemValue("provider").toStdString(), "Cursor");
    const std::vector<std::string> before = linesOf(diagnosticsOf(without));
    ASSERT_EQ(before.size(), 7u);
    EXPECT_EQ(before[3], "claude    plan=Pro  creds=yes  windows=2  ok");
    EXPECT_EQ(before[4], "copilot   plan=Business  creds=no  windows=3  ok");
    EXPECT_EQ(before[5], "cursor    plan=\u2014  creds=no  windows=0");

    const std::string token = "ghp_secretTokenValue1234567890";
    KeychainStore::save("github.pat", token);
    ASSERT_EQ(KeychainStore::read("github.pat"), token) << "the test session's keyring must be unlocked";
    const QUrl with = press(*model);
    EXPECT_EQ(linesOf(diagnosticsOf(with))[4], "copilot   plan=Business  creds=yes  windows=3  ok");
    // Even percent-decoded, the opened link must not contain the token.
    EXPECT_EQ(QUrl::fromPercentEncoding(with.toEncoded()).toStdString().find(token), std::string::npos);

    // Any keyring failure is "not configured", not an error of the button.
    BugReport::OpenNewIssueActions failing;
    // aclMismatch stands for any keyring failure here; the line must still read creds=no and the
    // page must still open.
    failing.readToken = []() -> std::string { throw KeychainError::aclMismatch(); };
    EXPECT_EQ(linesOf(diagnosticsOf(press(*model, failing)))[4], "copilot   plan=Business  creds=no  windows=3  ok");
}

TEST_F(BugReportButton, NothingOpensWhenTheModelIsGoneBeforeTheKeyringAnswers) {
    auto model = previewModel(ProviderID::claude);
    // Shared with the worker thread, which may still be finishing after the test ends.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool release = false;
        std::atomic<bool> answered = false;
    };
    // Held by a shared_ptr that the readToken lambda copies, so the worker can still use the gate
    // after this test returns; answered is atomic because the main thread polls it while the
    // worker sets it.
    const auto gate = std::make_shared<Gate>();
    bool opened = false;

    BugReport::OpenNewIssueActions actions;
    actions.readToken = [gate]() -> std::string {
        std::unique_lock lock(gate->mutex);
        gate->changed.wait(lock, [&] { return gate->release; });
        gate->answered = true;
        return "ghp_x";
    };
    // Captures `opened` by reference; this is only sound if openURL never runs, which is what the
    // test checks.
    actions.openURL = [&](const QUrl&) { opened = true; };
    BugReport::openNewIssue(*model, actions);

    // The model is destroyed while readToken is still blocked on the gate, so the keyring's answer
    // can only arrive after the model is gone.
    model.reset();
    {
        std::lock_guard lock(gate->mutex);
        gate->release = true;
    }
    gate->changed.notify_all();
    // answered only shows that readToken has returned; whatever the worker posts after that may
    // still be waiting in the queue.
    ASSERT_TRUE(test::pumpUntil([&] { return gate->answered.load(); }));
    // Whatever the worker posted has had its chance to run.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    // The answer came for a model that no longer exists, so the page must not open.
    EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace tallyglass
