// The preview run as a user starts it: the real program in a fresh process, with no
// display, a private settings folder, and a platform setting that would fail if the
// renderer did not pick the offscreen platform itself.

#include "app/ModelTestKit.h"
#include "support/FileText.h"
#include "support/OfflineEnvironment.h"

#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

// Fixture of snapshots passed with --snapshot-file, so renders do not depend on the cached
// snapshot in the settings.
const fs::path snapshotFile = fs::path(TALLYGLASS_FIXTURES) / "preview" / "snapshots.json";

// Defaults read as a failed run. `run` overwrites every field, so they only matter if a field
// stops being set.
struct Outcome {
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Output file names in render order, theme outer and service inner; the unwritable-files test
// relies on this order to match the error lines.
std::vector<std::string> names(const std::vector<const char*>& themes, const std::vector<const char*>& services) {
    std::vector<std::string> result;
    for (const char* theme : themes) {
        for (const char* service : services) result.push_back(std::string(theme) + "-" + service + ".png");
    }
    return result;
}

const std::vector<const char*> allThemes{"ultraviolet", "aurora", "graphite"};
const std::vector<const char*> allServices{"claude", "copilot", "cursor", "openai"};

// Each test gets its own temporary folder, so settings, cache and output never leak between tests
// or into the user's home.
class PreviewRendererRun : public ::testing::Test {
protected:
    // The settings file is written before every run so each run starts from the same theme and
    // cached snapshot.
    void SetUp() override {
        fs::create_directories(configHome / "tallyglass");
        std::ofstream(settingsFile) << settingsText;
    }

    // Runs the program in `work` with the given arguments; a run that is still going
    // after `waitMs` (the tray program) is ended and reported as not finished.
    Outcome run(const QStringList& arguments, const QString& platform = QStringLiteral("xcb"), int waitMs = 60000) {
        // The child process starts from the real environment, and then every XDG folder is pointed
        // into the test folder.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome.string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((folder.path() / "data").string()));
        environment.insert("XDG_CACHE_HOME", QString::fromStdString((folder.path() / "cache").string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeDir.string()));
        // With both display variables removed, the default "xcb" platform cannot connect, so only
        // a renderer that switches platform by itself can succeed.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.insert("QT_QPA_PLATFORM", platform);
        test::keepOffline(environment);

        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(work.string()));
        process.start(QStringLiteral(TALLYGLASS_BINARY), arguments);
        EXPECT_TRUE(process.waitForStarted());
        Outcome result;
        // waitForFinished returns false on timeout; the run is then ended politely first, and
        // killed only if it ignores that for five seconds.
        result.finished = process.waitForFinished(waitMs);
        if (!result.finished) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished();
            }
        }
        // Output is read after the process has ended, so both streams hold everything it wrote.
        result.exitStatus = process.exitStatus();
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput().toStdString();
        result.err = process.readAllStandardError().toStdString();
        return result;
    }

    // The error_code overload makes a missing folder give an empty set instead of throwing, which
    // the bad-snapshot test relies on for an output folder that was never made.
    std::set<std::string> filesIn(const fs::path& dir) const {
        std::set<std::string> found;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(dir, ignored)) found.insert(entry.path().filename().string());
        return found;
    }

    // Members are initialised in declaration order, so `folder` must stay above `work` and
    // `runtimeDir`, whose initialisers create folders inside it.
    test::TempFolder folder;
    fs::path work = [this] {
        fs::create_directories(folder.path() / "work");
        return folder.path() / "work";
    }();
    fs::path runtimeDir = [this] {
        fs::create_directories(folder.path() / "run");
        // Qt expects XDG_RUNTIME_DIR to be owned by the user with mode 0700, so the folder is
        // limited to owner permissions.
        fs::permissions(folder.path() / "run", fs::perms::owner_all);
        return folder.path() / "run";
    }();
    fs::path configHome = folder.path() / "config";
    fs::path settingsFile = configHome / "tallyglass" / "settings.json";
    // The user's theme, and a cached snapshot for the runs without a snapshot file.
    std::string settingsText =
        R"({"app.theme":"graphite","snapshot.v2.cursor":{"provider":"cursor","plan":"Pro","windows":[],)"
        R"("fetchedAt":760000000,"capabilities":[],"notes":["cached"]}})";
};

// The expected count is renders, not files: "aurora,aurora" renders aurora twice, 2 × 4 = 8, but
// writes the same 4 file names.
TEST_F(PreviewRendererRun, OptionsPickThemesAndServices) {
    const QString file = QString::fromStdString(snapshotFile.string());
    struct Row {
        const char* name;
        QStringList options;
        std::vector<std::string> files;
        int count;
    };
    // When no theme is known, as with "nope" or the untrimmed " aurora", all 3 themes are used, so
    // 3 × 4 = 12; "Claude" fails the same way for services.
    const Row rows[] = {
        {"defaults", {"--snapshot-file", file}, names(allThemes, allServices), 12},
        {"themes with an empty and an unknown piece",
         {"--themes", "aurora,,nope", "--snapshot-file", file},
         names({"aurora"}, allServices),
         4},
        {"no known theme", {"--themes", "nope", "--snapshot-file", file}, names(allThemes, allServices), 12},
        {"two services",
         {"--providers", "cursor,claude", "--snapshot-file", file},
         names(allThemes, {"cursor", "claude"}),
         6},
        {"a repeated theme counts each time",
         {"--themes", "aurora,aurora", "--snapshot-file", file},
         names({"aurora"}, allServices),
         8},
        {"names are not trimmed",
         {"--themes", " aurora", "--providers", "Claude", "--snapshot-file", file},
         names(allThemes, allServices),
         12},
        {"first occurrence wins",
         {"--themes", "graphite", "--themes", "aurora", "--snapshot-file", file},
         names({"graphite"}, allServices),
         4},
        {"cached snapshots", {"--providers", "cursor"}, names(allThemes, {"cursor"}), 3},
        {"snapshot file as the last argument: cached",
         {"--providers", "openai", "--snapshot-file"},
         names(allThemes, {"openai"}),
         3},
    };
    // Each row writes into its own folder (out0, out1, …) so files from an earlier row cannot
    // satisfy a later one.
    int index = 0;
    for (const Row& row : rows) {
        const std::string dir = "out" + std::to_string(index++);
        // The output folder is relative, so the program resolves it against `work`, and the
        // printed path is the absolute one.
        QStringList arguments{"--render-preview", QString::fromStdString(dir)};
        arguments.append(row.options);
        const Outcome result = run(arguments);
        ASSERT_TRUE(result.finished) << row.name;
        EXPECT_EQ(result.exitStatus, QProcess::NormalExit) << row.name;
        EXPECT_EQ(result.exitCode, 0) << row.name;
        EXPECT_EQ(result.err, "") << row.name;
        EXPECT_EQ(result.out,
                  "rendered " + std::to_string(row.count) + " previews into " + (work / dir).string() + "\n")
            << row.name;
        EXPECT_EQ(filesIn(work / dir), std::set<std::string>(row.files.begin(), row.files.end())) << row.name;
    }
    // Rendering previews in every theme must not store a theme or replace the cached snapshot.
    EXPECT_EQ(test::fileText(settingsFile), settingsText) << "the stored theme and cache stay as they were";
}

TEST_F(PreviewRendererRun, ImagesArePanelsAtTwiceTheResolution) {
    // The nested folder exists beforehand and holds a non-image file under an output name, so the
    // render must overwrite it.
    const fs::path out = folder.path() / "nested" / "deeper" / "out";
    fs::create_directories(out);
    std::ofstream(out / "aurora-claude.png") << "not a picture";
    // The trailing slash on the folder is dropped in the printed path, as the expected output
    // shows.
    const Outcome result = run({"--render-preview", QString::fromStdString(out.string() + "/"), "--themes", "aurora",
                                "--snapshot-file", QString::fromStdString(snapshotFile.string())});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.out, "rendered 4 previews into " + out.string() + "\n");
    for (const std::string& name : names({"aurora"}, allServices)) {
        QImageReader reader(QString::fromStdString((out / name).string()));
        // The header is read to show the old text file was replaced by a real PNG.
        EXPECT_EQ(reader.format(), "png") << name;
        const QSize size = reader.size();
        // A fixed width of 800 image pixels; the height depends on the content, and being even
        // means it is a whole number of panel pixels doubled.
        EXPECT_EQ(size.width(), 800) << name;
        EXPECT_GT(size.height(), 0) << name;
        EXPECT_EQ(size.height() % 2, 0) << name;
    }

    // Missing parents are created.
    const Outcome created = run({"--render-preview", "a/b/c", "--themes", "graphite", "--providers", "copilot",
                                 "--snapshot-file", QString::fromStdString(snapshotFile.string())});
    // Here the folder does not exist; the program creates "a/b/c" under `work` itself, and one
    // theme with one service gives one file.
    EXPECT_EQ(created.out, "rendered 1 previews into " + (work / "a/b/c").string() + "\n");
    EXPECT_TRUE(fs::is_regular_file(work / "a/b/c/graphite-copilot.png"));
}

// A folder named like an output file, with a child inside, cannot be replaced by a file, so
// writing that name fails.
TEST_F(PreviewRendererRun, UnwritableFilesAreReportedInRenderOrderAndNotCounted) {
    const fs::path out = work / "out";
    for (const std::string& name : names({"ultraviolet", "aurora"}, {"cursor", "claude"})) {
        fs::create_directories(out / name / "inside");
    }
    // 2 themes × 3 services = 6 renders; 4 names are blocked, so only the two openai files are
    // written and counted.
    const Outcome result =
        run({"--render-preview", "out", "--themes", "ultraviolet,aurora", "--providers", "cursor,claude,openai",
             "--snapshot-file", QString::fromStdString(snapshotFile.string())});
    ASSERT_TRUE(result.finished);
    // Lost files are a failure a script can see.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "rendered 2 previews into " + out.string() + "\n");
    std::istringstream lines(result.err);
    std::vector<std::string> failed;
    // Each error line must be "could not write <name>: <reason>" with a non-empty reason; the name
    // between prefix and colon is collected.
    for (std::string line; std::getline(lines, line);) {
        const std::string prefix = "could not write ";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        const std::size_t colon = line.find(": ", prefix.size());
        ASSERT_NE(colon, std::string::npos) << line;
        EXPECT_GT(line.size(), colon + 2) << "with a reason: " << line;
        failed.push_back(line.substr(prefix.size(), colon - prefix.size()));
    }
    // Matching names() order shows the failures come out in render order, theme by theme.
    EXPECT_EQ(failed, names({"ultraviolet", "aurora"}, {"cursor", "claude"}));
    EXPECT_TRUE(fs::is_regular_file(out / "aurora-openai.png"));
    // The blocking folders and their contents are left as they were.
    EXPECT_TRUE(fs::is_directory(out / "aurora-claude.png" / "inside"));
}

TEST_F(PreviewRendererRun, BadSnapshotFilesRenderNothing) {
    const fs::path objectFile = folder.path() / "object.json";
    // A single object rather than a list, so it is valid JSON of the wrong shape.
    std::ofstream(objectFile) << R"({"provider":"claude","windows":[],"fetchedAt":1,"capabilities":[],"notes":[]})";
    const fs::path brokenFile = folder.path() / "broken.json";
    std::ofstream(brokenFile) << "[{";
    struct Row {
        fs::path file;
        std::string reason;
    };
    // Each reason is searched for as a substring of the error, and the whole error must be a
    // single line with the fixed prefix.
    const Row rows[] = {
        {objectFile, "Expected to decode Array<Any> but found a dictionary instead."},
        {brokenFile, "not valid JSON"},
        {folder.path() / "missing.json", "No such file or directory"},
        {folder.path(), "Is a directory"},
    };
    for (const Row& row : rows) {
        const Outcome result =
            run({"--render-preview", "out", "--snapshot-file", QString::fromStdString(row.file.string())});
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitStatus, QProcess::NormalExit);
        EXPECT_EQ(result.exitCode, 1);
        // Nothing is printed to stdout and no output folder is made, since loading fails before
        // any rendering.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("Could not load preview snapshots: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(row.reason), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        EXPECT_TRUE(filesIn(work / "out").empty());
    }
}

// Without a following value the flag is ignored, so the program starts normally; the offscreen
// platform lets it start without a display.
TEST_F(PreviewRendererRun, FlagAsTheLastArgumentIsANormalLaunch) {
    // The tray program may keep running: it is ended after a moment. What matters is
    // that no preview was rendered and nothing crashed.
    const Outcome result = run({"--render-preview"}, QStringLiteral("offscreen"), 3000);
    if (result.finished) {
        EXPECT_EQ(result.exitStatus, QProcess::NormalExit) << result.err;
    }
    EXPECT_EQ(result.out.find("rendered"), std::string::npos) << result.out;
    // Not even an output folder may appear in the working folder.
    EXPECT_TRUE(filesIn(work).empty());
}

}  // namespace
}  // namespace tallyglass
