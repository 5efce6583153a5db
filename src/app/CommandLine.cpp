/*
 * Runs the program's headless entry. runCommandLine reads the arguments, turns a usage error into
 * exit status 2 and any other exception into 1, and then dispatches on the mode. --refresh builds
 * a full AppModel, runs an event loop until every named service's refresh has completed, and
 * prints a line per service or one JSON array. --status reads only the cached snapshots and prints
 * them once, or keeps printing through a StatusFollower while --follow holds the event loop open.
 */
#include "app/CommandLine.h"

#include "app/AppModel.h"
#include "app/CommandLineOptions.h"
#include "app/SettingsStore.h"
#include "app/SnapshotCache.h"
#include "app/StatusFollower.h"
#include "app/StatusReport.h"
#include "model/StatusSummary.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <memory>
#include <string_view>
#include <vector>

#ifndef TALLYGLASS_VERSION
#define TALLYGLASS_VERSION "unknown"
#endif

namespace tallyglass {
namespace {

using Mode = CommandLineOptions::Mode;
using StatusFormat = CommandLineOptions::StatusFormat;

std::filesystem::path settingsFile(const CommandLineSeams& seams) {
    // A settings file from the seams replaces the default one, so tests never touch the user's
    // settings.
    return seams.settingsFile ? *seams.settingsFile : SettingsStore::defaultFile();
}

// Refreshes the named services in parallel, exactly as the tray program would: the
// same model, the same stored credentials, the same cache and history updates.
int runRefresh(const CommandLineOptions& options, int argc, char** argv, std::ostream& out,
               const CommandLineSeams& seams) {
    std::unique_ptr<QCoreApplication> application;
    // A QCoreApplication is made only when none exists, so a caller that already runs one keeps
    // it. Because it is declared first, it is destroyed after the model and the loop.
    if (QCoreApplication::instance() == nullptr) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }

    SettingsStore settings(settingsFile(seams));
    AppModel model(std::nullopt, settings, seams.makeProviders ? seams.makeProviders() : makeProviderTable());

    QEventLoop loop;
    // Counts the completions still owed. Each `done` decrements it, and the last one quits the
    // loop.
    std::size_t remaining = options.providers.size();
    for (const ProviderID id : options.providers) {
        model.refresh(id, [&] {
            if (--remaining == 0) loop.quit();
        });
    }
    // A service without an adapter runs its `done` inside refresh(). For example, with two
    // services where one has no adapter, the count is already 1 here. If every `done` has run, the
    // loop is skipped, because nothing would quit it.
    if (remaining > 0) loop.exec();

    const Date now = Date::now();
    bool allSucceeded = true;
    nlohmann::json results = nlohmann::json::array();
    for (const ProviderID id : options.providers) {
        ProviderStatus status = model.status(id);
        // A service missing from this build's table is reported as a failure, whatever its status
        // holds.
        if (!model.providers().contains(id)) {
            status.error = std::string(displayName(id)) + " is not available in this build.";
        }
        // Success needs both no error and a snapshot. A status with neither gets the fallback text
        // below.
        const bool succeeded = !status.error && status.snapshot;
        allSucceeded = allSucceeded && succeeded;

        nlohmann::json result = {{"provider", rawValue(id)}};
        if (succeeded) {
            result["snapshot"] = status.snapshot->toJSON();
        } else {
            result["error"] = status.error.value_or("No usage figures were received.");
            result["errorIsAuth"] = status.errorIsAuth;
        }
        results.push_back(std::move(result));

        // Text lines are written as each service is read, while JSON is collected and written once
        // at the end.
        if (!options.json) out << StatusReport::serviceLine(id, status, now) << '\n';
    }
    if (options.json) out << StatusReport::dump(results, 2) << '\n';
    // One failed service makes the whole run exit with 1.
    return allSucceeded ? 0 : 1;
}

// The cached figures in the asked-for format; `oneLine` keeps JSON on one line.
StatusFollower::Rendered renderStatus(const CommandLineOptions& options, const SettingsStore& settings, Date now,
                                      bool oneLine) {
    std::map<ProviderID, ProviderStatus> statuses;
    // Every service is loaded from the cache, not only some, so the summary covers them all.
    for (const ProviderID id : allProviderIDs) statuses[id].snapshot = SnapshotCache::load(settings, id);

    StatusFollower::Rendered rendered;
    // Sets how long until the rendered text would change with the clock alone; none when no change
    // is due.
    if (const std::optional<Date> next = StatusReport::nextChange(statuses, now)) {
        rendered.changesIn = next->timeIntervalSince(now);
    }
    switch (options.format) {
    case StatusFormat::text: rendered.line = compactSummary(statuses, now); break;
    case StatusFormat::json: {
        nlohmann::json array = nlohmann::json::array();
        for (const ProviderID id : allProviderIDs) {
            const ProviderStatus& status = statuses.at(id);
            array.push_back({{"provider", rawValue(id)},
                             {"status", statusText(statuses, id)},
                             {"snapshot", status.snapshot ? status.snapshot->toJSON() : nlohmann::json()}});
        }
        // `oneLine` passes indent -1 to put the JSON on one line.
        rendered.line = StatusReport::dump(array, oneLine ? -1 : 2);
        // Nothing in it changes with the clock.
        rendered.changesIn.reset();
        break;
    }
    case StatusFormat::waybar:
        // Waybar output also carries the settings store's problem, if it has one.
        rendered.line = StatusReport::dump(StatusReport::waybar(statuses, now, settings.problem()));
        break;
    }
    return rendered;
}

// Reports the cached figures; no network. Without --follow no event loop either.
int runStatus(const CommandLineOptions& options, int argc, char** argv, std::ostream& out, std::ostream& err,
              const CommandLineSeams& seams) {
    const SettingsStore settings(settingsFile(seams));
    if (!options.follow) {
        // Prints once and exits 0, even when nothing is cached.
        out << renderStatus(options, settings, Date::now(), false).line << '\n';
        return 0;
    }

    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    // This only warns. Without the seam the question is never asked, and following goes on either
    // way.
    if (seams.trayIsRunning && !seams.trayIsRunning()) {
        err << "tallyglass: the tray program is not running, so the figures change only when it starts "
               "(or tallyglass --refresh runs); following anyway.\n"
            << std::flush;
    }
    QEventLoop loop;
    StatusFollower follower(
        settings.file(), [&] { return renderStatus(options, settings, Date::now(), true); }, out);
    // A failed write ends the loop with 1. Otherwise the loop's exit value is the process status.
    QObject::connect(&follower, &StatusFollower::outputFailed, &loop, [&] { loop.exit(1); });
    follower.start();
    return loop.exec();
}

}  // namespace

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err,
                   const CommandLineSeams& seams) {
    // Skips argv[0]. std::min keeps argc 0 from making an inverted range.
    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    CommandLineOptions options;
    try {
        options = CommandLineOptions::parse(arguments);
    } catch (const CommandLineUsageError& error) {
        err << "tallyglass: " << error.what() << "\nTry 'tallyglass --help' for more information.\n";
        return 2;
    }

    // Exceptions thrown while running a mode (not while parsing) become exit status 1.
    try {
        switch (options.mode) {
        case Mode::help: out << CommandLineOptions::usage(); return 0;
        case Mode::version: out << "tallyglass " << TALLYGLASS_VERSION << '\n'; return 0;
        case Mode::renderPreview:
            // The program's entry runs the preview renderer before the command line; only a
            // caller that skipped it gets here.
            err << "tallyglass: --render-preview is handled by the program's entry, not here.\n";
            return 1;
        case Mode::tray:
            if (seams.runTray) return seams.runTray(argc, argv);
            err << "tallyglass: the tray program is not built yet. Use --refresh to fetch your usage\n"
                   "or --status to print the cached figures (see --help).\n";
            return 1;
        case Mode::refresh: return runRefresh(options, argc, argv, out, seams);
        case Mode::status: return runStatus(options, argc, argv, out, err, seams);
        }
    } catch (const std::exception& error) {
        err << "tallyglass: " << error.what() << '\n';
        return 1;
    }
    // Reached only when the mode matches no case of the switch.
    return 1;
}

}  // namespace tallyglass
