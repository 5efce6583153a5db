/*
 * Defines every command-line option as one row of a table that both the parser and the
 * documentation read, plus the candidate values for each kind of option value. A row gives the
 * spelling, the mode it selects or the mode it refines, how it is read (ordinary, preview or
 * whole-line), and an apply or applyToPreview callback that writes its value into
 * CommandLineOptions or Preview. Ordinary callbacks check their values and throw
 * CommandLineUsageError; preview callbacks skip names they do not know. The table is built anew on
 * each call, its help strings listing the current service, theme and browser names.
 */
#include "app/cli/OptionTable.h"

#include "activity/ActivityReport.h"
#include "auth/browsers/BrowserFamily.h"
#include "model/AppTheme.h"
#include "model/ProviderTraits.h"

#include <algorithm>
#include <iterator>

namespace tallyglass {
namespace {

using Mode = CommandLineOptions::Mode;
using Preview = CommandLineOptions::Preview;

// `text` split at every comma, empty pieces kept.
std::vector<std::string_view> commaPieces(std::string_view text) {
    // Example "a,,b," gives "a", "", "b" and "": an empty piece for each doubled or trailing
    // comma.
    std::vector<std::string_view> pieces;
    while (true) {
        const std::size_t comma = text.find(',');
        pieces.push_back(text.substr(0, comma));
        // With no comma left, substr takes the whole rest, so the last piece is pushed before
        // returning.
        if (comma == std::string_view::npos) return pieces;
        text.remove_prefix(comma + 1);
    }
}

// Every name must be a service; the result is in the order of allProviderIDs, each once.
std::vector<ProviderID> namedProviders(std::string_view list) {
    std::vector<ProviderID> named;
    for (const std::string_view name : commaPieces(list)) {
        const std::optional<ProviderID> id = providerIDFromRawValue(name);
        // The first name that is no service throws, naming every valid one.
        if (!id) {
            throw CommandLineUsageError("unknown service '" + std::string(name) + "' in --providers (use " +
                                        providerRawValueList(", ") + ", separated by commas)");
        }
        named.push_back(*id);
    }
    std::vector<ProviderID> ordered;
    for (const ProviderID id : allProviderIDs) {
        // Rebuilt from allProviderIDs, so the order typed does not matter and a name given twice
        // appears once.
        if (std::ranges::find(named, id) != named.end()) ordered.push_back(id);
    }
    return ordered;
}

// The names are checked and ordered by namedProviders first; then the first service that signs in
// with a token rather than a web session throws.
void importProviders(CommandLineOptions& options, std::string_view list) {
    options.providers = namedProviders(list);
    for (const ProviderID id : options.providers) {
        if (traits(id).signIn != SignInKind::webSession) {
            throw CommandLineUsageError(std::string(displayName(id)) +
                                        " signs in with a token, not a browser session (use " +
                                        providerRawValueList(", ", SignInKind::webSession) + ")");
        }
    }
}

void statusFormat(CommandLineOptions& options, std::string_view name) {
    using StatusFormat = CommandLineOptions::StatusFormat;
    constexpr StatusFormat formats[] = {StatusFormat::text, StatusFormat::json, StatusFormat::waybar};
    // formats and statusFormatNames are paired by index, so the two arrays must hold the same
    // entries in the same order; the assert only catches a length mismatch.
    static_assert(std::size(formats) == std::size(statusFormatNames));
    for (std::size_t i = 0; i < std::size(formats); ++i) {
        if (name == statusFormatNames[i]) {
            options.format = formats[i];
            return;
        }
    }
    throw CommandLineUsageError("unknown --format '" + std::string(name) + "' (use text, json or waybar)");
}

// A preview list: the names that mean something, in the order given, repetitions kept;
// the default stays when none does.
template <typename Value, typename FromName>
void previewList(std::vector<Value>& values, std::string_view list, FromName fromName) {
    // Unknown names are skipped. Example: "x,bogus,x" with x a known name gives {x, x}, and
    // "bogus" alone leaves the default list untouched.
    std::vector<Value> named;
    for (const std::string_view name : commaPieces(list)) {
        if (const std::optional<Value> value = fromName(name)) named.push_back(*value);
    }
    if (!named.empty()) values = std::move(named);
}

}  // namespace

std::vector<OptionSpec> optionTable() {
    // Built once per call so each help string can name the values currently known.
    const std::string services = providerRawValueList(", ");
    const std::string themes = appThemeRawValueList(", ");
    const std::string webServices = providerRawValueList(", ", SignInKind::webSession);
    std::string browsers;
    for (const std::string& name : optionValues(OptionValue::browsers))
        browsers += (browsers.empty() ? "" : ", ") + name;
    using V = OptionValue;
    using R = OptionReading;
    // Row order matters: the parser applies rows in table order and the docs list them in it, each
    // refinement after its mode. Names repeat (--providers three times, --json twice) and are told
    // apart by the mode they refine. The --refresh help states 30 seconds literally, matching
    // CommandLineRoot::refreshDeadline.
    return {
        {.name = "--refresh",
         .help = "Fetch the current usage with the stored sign-ins, update the cache and print one line per service. "
                 "Ends within 30 seconds whatever the servers do; a service that asks to wait longer is reported "
                 "with the time to try again.",
         .mode = Mode::refresh},
        {.name = "--providers",
         .valueName = "LIST",
         .value = V::services,
         .isList = true,
         .refines = "--refresh",
         .help = "Only these services, separated by commas (" + services + ").",
         .apply = [](CommandLineOptions& options, std::string_view list) { options.providers = namedProviders(list); }},
        {.name = "--json",
         .refines = "--refresh",
         .help = "Print a JSON array instead of lines.",
         .apply = [](CommandLineOptions& options, std::string_view) { options.json = true; },
         .elsewhere = " (try --status --format json)"},
        {.name = "--status", .help = "Print the cached usage without any network access.", .mode = Mode::status},
        {.name = "--format",
         .valueName = "FORMAT",
         .value = V::formats,
         .refines = "--status",
         .help = "text (the tray label), json, or waybar (one JSON line for a status-bar custom module).",
         .apply = statusFormat},
        {.name = "--follow",
         .refines = "--status",
         .help = "Keep running: print one line now and another each time the cached figures or the summary "
                 "change, for status bars that read a command's output as it comes.",
         .apply = [](CommandLineOptions& options, std::string_view) { options.follow = true; }},
        {.name = "--list-browsers",
         .help = "List the browser profiles found and the services each one is signed in to (cookie names only, "
                 "never values).",
         .mode = Mode::listBrowsers},
        {.name = "--list-sources",
         .help = "List every sign-in found for each service (tallyglass's own, and those Claude Code, the Codex "
                 "CLI, the Cursor editor, Copilot's plug-ins and the GitHub CLI keep): where it is, its account "
                 "and expiry, whether it can be used, which one Automatic uses and the pinned choice. Never a "
                 "token.",
         .mode = Mode::listSources},
        {.name = "--import-cookies",
         .valueName = "SOURCE",
         .value = V::browsers,
         .help = "Use the sign-in of your own browser: SOURCE is a browser (its default profile: " + browsers +
                 "), BROWSER:PROFILE, or the path of a cookies.txt file (a path has a '/' or starts with '~' or "
                 "'.'; a bare name is always a browser).",
         .mode = Mode::importCookies,
         .apply =
             [](CommandLineOptions& options, std::string_view source) {
                 // Resets providers to every web-session service. Since rows are applied in table
                 // order, this runs before the --providers row that refines --import-cookies,
                 // which then narrows the list.
                 options.importSource = source;
                 options.providers.clear();
                 for (const ProviderTraits& row : allProviderTraits()) {
                     if (row.signIn == SignInKind::webSession) options.providers.push_back(row.id);
                 }
             }},
        {.name = "--providers",
         .valueName = "LIST",
         .value = V::services,
         .isList = true,
         .refines = "--import-cookies",
         .help = "Only these services (default: " + webServices + ").",
         .apply = importProviders},
        {.name = "--render-preview",
         .valueName = "DIR",
         .value = V::directory,
         .help = "Draw the panel into PNG files in DIR, one per theme and service (<theme>-<service>.png), and exit.",
         .reading = R::preview,
         .mode = Mode::renderPreview,
         .applyToPreview = [](Preview& preview, std::string_view folder) { preview.outputDirectory = folder; }},
        {.name = "--themes",
         .valueName = "LIST",
         .value = V::themes,
         .isList = true,
         .refines = "--render-preview",
         .help = "Only these themes, separated by commas (" + themes + ").",
         .reading = R::preview,
         .applyToPreview =
             [](Preview& preview, std::string_view list) {
                 // The lambda adapts the name lookup to the FromName call previewList makes.
                 previewList(preview.themes, list, [](std::string_view name) { return appThemeFromRawValue(name); });
             }},
        {.name = "--providers",
         .valueName = "LIST",
         .value = V::services,
         .isList = true,
         .refines = "--render-preview",
         .help = "Only these services (" + services + ").",
         .reading = R::preview,
         .applyToPreview =
             [](Preview& preview, std::string_view list) {
                 previewList(preview.providers, list,
                             [](std::string_view name) { return providerIDFromRawValue(name); });
             }},
        {.name = "--snapshot-file",
         .valueName = "FILE",
         .value = V::file,
         .refines = "--render-preview",
         .help = "Draw the snapshots of this JSON file (an array) instead of the cached ones.",
         .reading = R::preview,
         .applyToPreview = [](Preview& preview, std::string_view file) { preview.snapshotFile = std::string(file); }},
        {.name = "--activity",
         .help = "Print the tokens Claude Code and the Codex CLI used, read from their own session logs on this "
                 "computer (no network), with the cost the same calls would have had at API list prices: an "
                 "estimate, not what you paid.",
         .mode = Mode::activity},
        {.name = "--since",
         .valueName = "PERIOD",
         .value = V::activityPeriods,
         .refines = "--activity",
         .help = "From this day on: 7d, 30d (days back, today included) or a date as YYYY-MM-DD (default: 30d).",
         .apply =
             [](CommandLineOptions& options, std::string_view period) {
                 // Only the check is used here; the period is kept as typed and read again when
                 // the report runs.
                 if (!parseActivitySince(period, 20000101))
                     throw CommandLineUsageError("unknown --since '" + std::string(period) +
                                                 "' (use a number of days such as 7d, or YYYY-MM-DD)");
                 options.activity.since = period;
             }},
        {.name = "--by",
         .valueName = "GROUP",
         .value = V::activityGroups,
         .refines = "--activity",
         .help = "One row per day, project, model or session (default: day).",
         .apply =
             [](CommandLineOptions& options, std::string_view group) {
                 // Checked by name only; the group is kept as a string.
                 if (!activityGroupingNamed(group))
                     throw CommandLineUsageError("unknown --by '" + std::string(group) +
                                                 "' (use day, project, model or session)");
                 options.activity.by = group;
             }},
        {.name = "--tool",
         .valueName = "TOOL",
         .value = V::activityTools,
         .refines = "--activity",
         .help = "Only claude (Claude Code) or codex (the Codex CLI).",
         .apply =
             [](CommandLineOptions& options, std::string_view tool) {
                 // Checked by name only; an unset tool stays empty, meaning both.
                 if (!activityToolNamed(tool))
                     throw CommandLineUsageError("unknown --tool '" + std::string(tool) + "' (use claude or codex)");
                 options.activity.tool = tool;
             }},
        {.name = "--json",
         .refines = "--activity",
         .help = "Print the rows as JSON instead of a table.",
         .apply = [](CommandLineOptions& options,
                     std::string_view) { options.activity.format = CommandLineOptions::Activity::Format::json; }},
        {.name = "--csv",
         .refines = "--activity",
         .help = "Print the rows as CSV (a header line, then one line per row) instead of a table.",
         .apply = [](CommandLineOptions& options,
                     std::string_view) { options.activity.format = CommandLineOptions::Activity::Format::csv; }},
        {.name = "--help",
         .shortName = "-h",
         .help = "Show this help and exit.",
         .reading = R::wholeLine,
         .mode = Mode::help},
        {.name = "--version",
         .shortName = "-v",
         .help = "Show the version and exit.",
         .reading = R::wholeLine,
         .mode = Mode::version},
    };
}

// Candidate values for each kind of option value, as strings.
std::vector<std::string> optionValues(OptionValue value) {
    std::vector<std::string> values;
    switch (value) {
        case OptionValue::services:
            for (const ProviderID id : allProviderIDs) values.emplace_back(rawValue(id));
            break;
        case OptionValue::themes:
            for (const AppTheme theme : allAppThemes) values.emplace_back(rawValue(theme));
            break;
        case OptionValue::browsers:
            // Browsers are listed by their command-line names, in the order of allBrowsers.
            for (const Browser browser : allBrowsers) values.emplace_back(browserFamily(browser).cliName);
            break;
        case OptionValue::formats:
            for (const std::string_view name : statusFormatNames) values.emplace_back(name);
            break;
        // --since also accepts YYYY-MM-DD dates; only the two day counts can be listed here.
        case OptionValue::activityPeriods: values = {"30d", "7d"}; break;
        case OptionValue::activityGroups: values = {"day", "project", "model", "session"}; break;
        case OptionValue::activityTools: values = {"claude", "codex"}; break;
        // These kinds have no fixed set, so they give an empty list.
        case OptionValue::none:
        case OptionValue::directory:
        case OptionValue::file: break;
    }
    return values;
}

}  // namespace tallyglass
