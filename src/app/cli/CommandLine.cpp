#include "app/cli/CommandLine.h"

#include "app/AppModel.h"
#include "app/cli/ActivityCommand.h"
#include "app/cli/CommandLineOptions.h"
#include "app/cli/CommandLineRoot.h"
#include "app/cli/StatusFollower.h"
#include "app/cli/StatusReport.h"
#include "app/cli/TerminalText.h"
#include "app/signin/BrowserSessions.h"
#include "app/signin/SignInDiscovery.h"
#include "app/signin/SignInPins.h"
#include "app/store/SettingsStore.h"
#include "app/store/SnapshotCache.h"
#include "auth/CookieStore.h"
#include "auth/PrivateFiles.h"
#include "auth/browsers/PrivateDatabaseCopy.h"
#include "auth/browsers/SecretServiceKeySource.h"
#include "auth/tools/ToolSignIns.h"
#include "model/Date.h"
#include "model/DateTexts.h"
#include "model/SignInSourceJSON.h"
#include "model/SignInSourceText.h"
#include "model/StatusSummary.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#ifndef TALLYGLASS_VERSION
#define TALLYGLASS_VERSION "unknown"
#endif

namespace tallyglass {
namespace {

using Mode = CommandLineOptions::Mode;

// What other programs' files and the services say (profile, file and cookie names, plans,
// accounts, errors): no control character or escape sequence of theirs reaches the
// terminal or breaks a line of a list that scripts read.
std::string clean(std::string_view text) { return TerminalText::field(text); }
using StatusFormat = CommandLineOptions::StatusFormat;

std::filesystem::path settingsFile(const CommandLineSeams& seams) {
    return seams.settingsFile ? *seams.settingsFile : SettingsStore::defaultFile();
}

AppAccountStores accountStores(const CommandLineSeams& seams) {
    AppAccountStores stores;
    stores.gitHubKeyring = CommandLineRoot::keyring();
    stores.tools = seams.tools;
    // A session imported from a browser profile is followed there, as the tray follows it.
    stores.browsers.home = seams.home;
    stores.browsers.makeKeySource = seams.makeKeySource;
    return stores;
}

// A source as scripts see it: its kind's stable name, its short name, place, account, plan
// and expiry. Never a secret: the source holds none.
nlohmann::json sourceJSON(const SignInSource& source) {
    nlohmann::json json = SignInSourceJSON::description(source);
    if (source.account) json["account"] = *source.account;
    if (source.plan) json["plan"] = *source.plan;
    // Seconds since 1970, as the tools themselves write expiries.
    if (source.expiry) json["expiresAt"] = source.expiry->timeIntervalSince1970();
    if (source.unusableReason) json["unusable"] = *source.unusableReason;
    return json;
}

// Every sign-in found per service, as the tray program's refresh would find them, with
// what Automatic would use and the pinned choice. Reads files and the keyring; sends
// nothing and prints no secret (the sources hold none).
int runListSources(std::ostream& out, CommandLineRoot& root, const CommandLineSeams& seams) {
    const SettingsStore settings(settingsFile(seams));
    const SignInFinder find = SignInDiscovery::finder(
        root.cookies(), CommandLineRoot::keyring().read,
        std::make_shared<ToolSignIns>(seams.tools ? seams.tools() : ToolEnvironment::current()));
    for (const ProviderID id : allProviderIDs) {
        std::vector<SignInSource> sources;
        for (const SignInCredential& credential : find(id)) sources.push_back(credential.source);
        const std::optional<SignInSourceKind> pinned = SignInPins::pinned(settings, id);
        const std::optional<SignInSource> automatic = SignInChain::automaticChoice(sources);

        out << displayName(id) << '\n';
        if (sources.empty()) out << "  no sign-in found\n";
        for (const SignInSource& source : sources) {
            out << "  " << clean(SignInSourceText::shortName(source)) << ": " << clean(source.place);
            if (source.account) out << " \u00b7 " << clean(*source.account);
            if (source.plan) out << " \u00b7 " << clean(*source.plan);
            if (source.expiry) out << " \u00b7 expires " << DateTexts::abbreviatedDateShortTime(*source.expiry);
            out << " \u2014 " << (source.usable() ? "usable" : clean(*source.unusableReason));
            if (!pinned && automatic && *automatic == source) out << " (Automatic uses this)";
            out << '\n';
        }
        std::string choice = "Automatic";
        if (pinned) {
            const auto found = std::find_if(sources.begin(), sources.end(),
                                            [&](const SignInSource& source) { return source.kind == *pinned; });
            choice = SignInSourceText::shortName(
                         found != sources.end() ? *found : SignInSource{.provider = id, .kind = *pinned}) +
                     " (pinned)";
        }
        out << "  sign in with: " << clean(choice) << '\n';
    }
    return 0;
}

// Refreshes the named services in parallel, exactly as the tray program would: the
// same model, the same stored credentials, the same cache and history updates.
int runRefresh(const CommandLineOptions& options, int argc, char** argv, std::ostream& out, std::ostream& err,
               CommandLineRoot& root, const CommandLineSeams& seams) {
    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }

    SettingsStore settings(settingsFile(seams));
    AppModel model(std::nullopt, settings, root.cookies(), root.providers(), nullptr, accountStores(seams));
    // Nothing here tries again: no text may promise that it will.
    model.setOneShot(true);

    QEventLoop loop;
    std::size_t remaining = options.providers.size();
    for (const ProviderID id : options.providers) {
        model.refresh(id, [&] {
            if (--remaining == 0) loop.quit();
        });
    }
    if (remaining > 0) loop.exec();

    const Date now = Date::now();
    bool allSucceeded = true;
    nlohmann::json results = nlohmann::json::array();
    for (const ProviderID id : options.providers) {
        ProviderStatus status = model.status(id);
        if (!model.providers().contains(id)) {
            status.error = std::string(displayName(id)) + " is not available in this build.";
        } else if (status.notSetUp) {
            // Nothing was asked: there is no sign-in of any kind to ask with.
            status.error = "Not set up yet \u2014 no sign-in for " + std::string(displayName(id)) +
                           " was found; see tallyglass --list-sources.";
            status.errorIsAuth = true;
        }
        const bool succeeded = !status.error && status.snapshot;
        allSucceeded = allSucceeded && succeeded;

        nlohmann::json result = {{"provider", rawValue(id)}};
        // Which sign-in the figures (or the failure) came from; null when none was found.
        result["source"] = status.source ? nlohmann::json(sourceJSON(*status.source)) : nlohmann::json();
        if (succeeded) {
            result["snapshot"] = status.snapshot->toJSON();
        } else {
            result["error"] = status.error.value_or("No usage figures were received.");
            result["errorIsAuth"] = status.errorIsAuth;
        }
        results.push_back(std::move(result));

        if (!options.json) out << clean(StatusReport::serviceLine(id, status, now)) << '\n';
    }
    if (options.json) out << StatusReport::dump(results, 2) << '\n';
    // The exit status is about the services; trouble with the local files is said on
    // stderr, so a script's JSON stays clean and the user learns why nothing was kept.
    // Another tallyglass holding the settings is waited for a few seconds, never longer.
    model.flushSaves();
    const std::optional<std::string> saveProblem = model.saveProblem();
    for (const std::string& problem : model.localStateNotes()) {
        if (model.savesFoundLockHeld() && problem == SettingsStore::heldText) continue;
        err << "tallyglass: " << clean(problem) << (problem == saveProblem ? " The figures were not kept." : "")
            << '\n';
    }
    if (model.savesFoundLockHeld())
        err << "tallyglass: another tallyglass is holding the settings; nothing was saved\n";
    return allSucceeded ? 0 : 1;
}

// The cached figures in the asked-for format; `oneLine` keeps JSON on one line.
StatusFollower::Rendered renderStatus(const CommandLineOptions& options, const SettingsStore& settings, Date now,
                                      bool oneLine) {
    std::map<ProviderID, ProviderStatus> statuses;
    for (const ProviderID id : allProviderIDs) {
        statuses[id].snapshot = SnapshotCache::load(settings, id);
        if (statuses[id].snapshot) statuses[id].source = SnapshotCache::loadSource(settings, id);
    }

    StatusFollower::Rendered rendered;
    if (const std::optional<Date> next = StatusReport::nextChange(statuses, now)) {
        rendered.changesIn = next->timeIntervalSince(now);
    }
    switch (options.format) {
        // JSON escapes every control character itself; the plain label is cleaned here.
        case StatusFormat::text: rendered.line = clean(compactSummary(statuses, now)); break;
        case StatusFormat::json: {
            nlohmann::json array = nlohmann::json::array();
            for (const ProviderID id : allProviderIDs) {
                const ProviderStatus& status = statuses.at(id);
                array.push_back({{"provider", rawValue(id)},
                                 {"status", statusText(statuses, id)},
                                 {"snapshot", status.snapshot ? status.snapshot->toJSON() : nlohmann::json()}});
            }
            rendered.line = StatusReport::dump(array, oneLine ? -1 : 2);
            // Nothing in it changes with the clock.
            rendered.changesIn.reset();
            break;
        }
        case StatusFormat::waybar:
            rendered.line = StatusReport::dump(StatusReport::waybar(statuses, now, settings.problem()));
            break;
    }
    return rendered;
}

// Reports the cached figures; no network. Without --follow no event loop either.
int runStatus(const CommandLineOptions& options, int argc, char** argv, std::ostream& out, std::ostream& err,
              const CommandLineSeams& seams) {
    SettingsStore settings(settingsFile(seams));
    if (const std::optional<std::string> problem = settings.problem()) {
        err << "tallyglass: " << clean(*problem) << '\n';
    }
    if (!options.follow) {
        out << renderStatus(options, settings, Date::now(), false).line << '\n';
        return 0;
    }

    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (seams.trayIsRunning && !seams.trayIsRunning()) {
        err << "tallyglass: the tray program is not running, so the figures change only when it starts "
               "(or tallyglass --refresh runs); following anyway.\n"
            << std::flush;
    }
    QEventLoop loop;
    StatusFollower follower(
        settings.file(),
        [&] {
            // Each render follows what the tray program has written since.
            settings.reload();
            return renderStatus(options, settings, Date::now(), true);
        },
        out);
    QObject::connect(&follower, &StatusFollower::outputFailed, &loop, [&] { loop.exit(1); });
    follower.start();
    return loop.exec();
}

std::filesystem::path homeFolder(const CommandLineSeams& seams) {
    return seams.home ? *seams.home : PrivateFiles::homeFolder();
}

std::unique_ptr<ChromiumKeySource> keySource(const CommandLineSeams& seams) {
    if (seams.makeKeySource) return seams.makeKeySource();
    return std::make_unique<SecretServiceKeySource>();
}

std::int64_t secondsSince1970() { return std::int64_t(Date::now().timeIntervalSince1970()); }

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + clean(item);
    return text;
}

// One line per profile: the name --import-cookies takes, its folder, and the services it
// is signed in to (never a value).
int runListBrowsers(std::ostream& out, std::ostream& err, const CommandLineSeams& seams) {
    PrivateDatabaseCopy::removeStaleCopies();
    const auto keys = keySource(seams);
    const BrowserSessions::Scan scan = BrowserSessions::scan(homeFolder(seams), keys.get(), secondsSince1970());
    for (const BrowserSessions::ProfileSessions& entry : scan.profiles) {
        std::string name = BrowserSessions::sourceName(entry.profile);
        if (entry.profile.isDefault) name += " (default)";
        std::string sessions;
        if (entry.error) {
            sessions = "cannot read: " + *entry.error;
        } else if (entry.services.empty()) {
            sessions = "no sessions";
        } else {
            std::vector<std::string> names;
            for (const ProviderID id : entry.services) names.emplace_back(rawValue(id));
            sessions = "signed in: " + joined(names);
        }
        out << clean(name) << '\t' << clean(entry.profile.folder.string()) << '\t' << clean(sessions) << '\n';
    }
    for (const BrowserDiscovery::Problem& problem : scan.problems) {
        out << browserFamily(problem.browser).cliName << '\t' << clean(problem.folder.string())
            << "\tcannot read: " << clean(problem.reason) << '\n';
    }
    if (scan.profiles.empty() && scan.problems.empty()) {
        err << "tallyglass: no browser profiles found in " << clean(homeFolder(seams).string()) << '\n';
        return 1;
    }
    return 0;
}

// Takes the named services' sessions over from a browser profile or a cookies.txt file.
int runImportCookies(const CommandLineOptions& options, std::ostream& out, std::ostream& err, CommandLineRoot& root,
                     const CommandLineSeams& seams) {
    PrivateDatabaseCopy::removeStaleCopies();
    const auto keys = keySource(seams);
    std::string error;
    bool unreadable = false;
    const std::optional<BrowserSessions::Source> source =
        BrowserSessions::resolve(options.importSource, homeFolder(seams), keys.get(), error, &unreadable);
    if (!source) {
        err << "tallyglass: " << clean(error) << '\n';
        // A name that is wrong is a usage error; a browser that cannot be read is not.
        return unreadable ? 1 : 2;
    }
    const std::string label = clean(source->label);
    if (!source->cookies.ok()) {
        err << "tallyglass: cannot read " << label << ": " << clean(*source->cookies.error) << '\n';
        return 1;
    }

    CookieStore& store = root.cookies();
    bool anyStored = false;
    for (const BrowserSessions::ServiceOutcome& outcome :
         BrowserSessions::importInto(*source, options.providers, store, secondsSince1970())) {
        const std::string service(rawValue(outcome.found.provider));
        const std::string found = outcome.found.cookies.empty()
                                      ? "no cookies"
                                      : std::to_string(outcome.found.cookies.size()) +
                                            (outcome.found.cookies.size() == 1 ? " cookie: " : " cookies: ") +
                                            joined(outcome.found.cookieNames());
        if (outcome.stored) {
            anyStored = true;
            out << service << ": signed in from " << label << " (" << found << ")\n";
        } else if (outcome.found.hasSession) {
            out << service << ": the session in " << label << " could not be stored (" << clean(outcome.whyNotStored)
                << "); the previous sign-in is unchanged\n";
        } else {
            out << service << ": no session in " << label << " (" << found << "); the previous sign-in is unchanged\n";
        }
        // Said for every outcome: a cookie left out is why a session may be missing.
        for (const SessionImport::ServiceCookies::Refused& refused : outcome.found.refused) {
            out << service << ": cookie " << clean(refused.name) << " not taken: " << clean(refused.reason) << '\n';
        }
    }
    return anyStored ? 0 : 1;
}

}  // namespace

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err, const TrayProgram& runTray,
                   const CommandLineSeams& seams) {
    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    CommandLineOptions options;
    try {
        options = CommandLineOptions::parse(arguments);
    } catch (const CommandLineUsageError& error) {
        err << "tallyglass: " << error.what() << "\nTry 'tallyglass --help' for more information.\n";
        return 2;
    }

    // Built before the modes run and torn down after them.
    CommandLineRoot root(seams);
    try {
        switch (options.mode) {
            case Mode::help: out << CommandLineOptions::usage(); return 0;
            case Mode::version: out << "tallyglass " << TALLYGLASS_VERSION << '\n'; return 0;
            case Mode::renderPreview:
                // The program's entry runs the preview renderer before the command line; only a
                // caller that skipped it gets here.
                err << "tallyglass: --render-preview is handled by the program's entry, not here.\n";
                return 1;
            case Mode::tray: return runTray(argc, argv);
            case Mode::refresh: return runRefresh(options, argc, argv, out, err, root, seams);
            case Mode::status: return runStatus(options, argc, argv, out, err, seams);
            case Mode::listBrowsers: return runListBrowsers(out, err, seams);
            case Mode::listSources: return runListSources(out, root, seams);
            case Mode::importCookies: return runImportCookies(options, out, err, root, seams);
            case Mode::activity: return runActivity(options, out, err);
        }
    } catch (const std::exception& error) {
        err << "tallyglass: " << clean(error.what()) << '\n';
        return 1;
    }
    return 1;
}

}  // namespace tallyglass
