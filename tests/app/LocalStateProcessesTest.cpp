// --refresh runs as separate processes against one set of local files: two at once, a
// settings folder that cannot be written, a full disk, a cookie file that cannot be read.
// Each run is the real command line with the services at a loopback server
// (refresh_runner); the files are the test's own.

#include "ModelTestKit.h"
#include "support/FileText.h"

#include "app/store/SettingsStore.h"
#include "auth/CookiesFile.h"
#include "model/UsageHistory.h"
#include "support/LoopbackServer.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

class LocalStateProcessesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Cookie session;
        session.name = "WorkosCursorSessionToken";
        session.value = "user_01%3A%3Asess";
        session.domain = "127.0.0.1";
        ASSERT_TRUE(CookiesFile::write(cookiesFile, {session}));
        // Slow enough that runs started together are all under way before any saves.
        server.reply("/api/auth/me",
                     test::Reply{.body = test::fileText(fs::path(TALLYGLASS_FIXTURES) / "cursor/me.json"),
                                 .delay = std::chrono::milliseconds(3000)});
        server.serveFixture("/api/usage-summary", "cursor/usage_summary.json");
        server.serveFixture("/api/usage", "cursor/usage.json");
        server.serveFixture("/api/auth/stripe", "cursor/stripe.json");
        server.serveFixture("/api/dashboard/get-monthly-invoice", "cursor/invoice.json");
        server.serveFixture("/api/dashboard/get-hard-limit", "cursor/hard_limit.json");
    }

    // `wrapper`: a command the runner is started through (sh -c '…; exec "$@"').
    std::unique_ptr<QProcess> start(const std::vector<QString>& arguments, const QString& wrapper = {}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((folder.path() / "config").string()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString((folder.path() / "data").string()));
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
            env.remove(QString::fromLatin1(name));
        }
        process->setProcessEnvironment(env);
        QStringList words{QStringLiteral(REFRESH_RUNNER), QString::fromStdString(server.url())};
        for (const QString& argument : arguments) words << argument;
        if (wrapper.isEmpty()) {
            process->start(words.takeFirst(), words);
        } else {
            process->start(QStringLiteral("/bin/sh"),
                           QStringList{QStringLiteral("-c"), wrapper, QStringLiteral("sh")} + words);
        }
        return process;
    }

    static Finished finish(QProcess& process) {
        // A safety net only: each run takes a few seconds.
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    }

    void expectUnsavedRefresh(const QString& wrapper, const std::string& reason);

    UsageHistory storedHistory() const {
        const auto stored = SettingsStore(settingsFile).value("usage.history.v1");
        return stored ? UsageHistory::fromJSON(*stored) : UsageHistory{};
    }

    test::TempFolder folder;
    fs::path settingsFile = folder.path() / "config" / "tallyglass" / "settings.json";
    fs::path cookiesFile = folder.path() / "data" / "tallyglass" / "cookies.txt";
    test::LoopbackServer server;
};

TEST_F(LocalStateProcessesTest, TwoRefreshesAtOnceKeepBothPoints) {
    auto first = start({QStringLiteral("--refresh"), QStringLiteral("--providers"), QStringLiteral("cursor")});
    auto second = start({QStringLiteral("--refresh"), QStringLiteral("--providers"), QStringLiteral("cursor")});
    const Finished one = finish(*first);
    const Finished two = finish(*second);
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(one.err, "");
    EXPECT_EQ(two.err, "");

    const UsageHistory history = storedHistory();
    ASSERT_FALSE(history.series.empty());
    for (const auto& [key, points] : history.series) EXPECT_EQ(points.size(), 2u) << key;
}

// Runs --refresh --json through `wrapper`, which keeps it from writing the settings
// folder: the service answers, so the exit status says success, stdout is the JSON, and
// stderr says in one line why nothing was kept.
void LocalStateProcessesTest::expectUnsavedRefresh(const QString& wrapper, const std::string& reason) {
    // Larger than the few hundred bytes the full disk leaves room for.
    SettingsStore(settingsFile).setValue("pad", std::string(2000, 'p'));
    const std::string before = test::fileText(settingsFile);
    auto run = start({QStringLiteral("--refresh"), QStringLiteral("--json"), QStringLiteral("--providers"),
                      QStringLiteral("cursor")},
                     wrapper);
    const Finished result = finish(*run);
    EXPECT_EQ(result.status, 0) << result.err;
    const auto document = nlohmann::json::parse(result.out);
    EXPECT_TRUE(document.at(0).contains("snapshot")) << result.out;
    EXPECT_NE(result.err.find("tallyglass: Settings could not be saved to " + settingsFile.string() + ": " + reason),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("The figures were not kept."), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(test::fileText(settingsFile), before);
}

TEST_F(LocalStateProcessesTest, ARefreshOnAFullDiskSaysWhyNothingWasKept) {
    // RLIMIT_FSIZE (512 bytes here) stops the write as a full disk would, root or not; its
    // signal is ignored, so the write just fails, as on a full disk.
    expectUnsavedRefresh(QStringLiteral("trap '' XFSZ; ulimit -f 1; exec \"$@\""), "the disk is full");
}

TEST_F(LocalStateProcessesTest, ARefreshInAReadOnlyFolderSaysWhyNothingWasKept) {
    // Root writes through any permission bits, so the folder is made read-only as a
    // read-only mount makes it: bind-mounted onto itself and remounted read-only, in a
    // mount namespace of the run's own.
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}) != 0) {
        GTEST_SKIP() << "no mount namespace can be made here";
    }
    const QString folderPath = QString::fromStdString(settingsFile.parent_path().string());
    expectUnsavedRefresh(QStringLiteral("exec unshare -m sh -c 'mount --bind \"$0\" \"$0\" && "
                                        "mount -o remount,bind,ro \"$0\" && exec \"$@\"' \"%1\" \"$@\"")
                             .arg(folderPath),
                         "the folder " + settingsFile.parent_path().string() + " is read-only");
}

TEST_F(LocalStateProcessesTest, AnUnreadableCookieFileIsReported) {
    // A folder where the file should be: unreadable even for root.
    fs::remove(cookiesFile);
    fs::create_directory(cookiesFile);
    auto run = start({QStringLiteral("--refresh"), QStringLiteral("--json"), QStringLiteral("--providers"),
                      QStringLiteral("cursor")});
    const Finished result = finish(*run);
    EXPECT_TRUE(nlohmann::json::accept(result.out)) << result.out;
    EXPECT_NE(result.err.find("tallyglass: The cookie file " + cookiesFile.string() + " is not a regular file"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::is_directory(cookiesFile)) << "left as it was";
}

}  // namespace
}  // namespace tallyglass
