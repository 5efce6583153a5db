#include "app/OptionTable.h"

#include "auth/browsers/BrowserFamily.h"
#include "model/AppTheme.h"
#include "model/ProviderTraits.h"

namespace tallyglass {

std::vector<OptionSpec> optionTable() {
    const std::string services = providerRawValueList(", ");
    const std::string themes = appThemeRawValueList(", ");
    const std::string webServices = providerRawValueList(", ", SignInKind::webSession);
    std::string browsers;
    for (const std::string& name : optionValues(OptionValue::browsers)) browsers += (browsers.empty() ? "" : ", ") + name;
    using V = OptionValue;
    return {
        {"--refresh", "", "", V::none, false, "",
         "Fetch the current usage with the stored sign-ins, update the cache and print one line per service."},
        {"--providers", "", "LIST", V::services, true, "--refresh",
         "Only these services, separated by commas (" + services + ")."},
        {"--json", "", "", V::none, false, "--refresh", "Print a JSON array instead of lines."},
        {"--status", "", "", V::none, false, "",
         "Print the cached usage without any network access."},
        {"--format", "", "FORMAT", V::formats, false, "--status",
         "text (the tray label), json, or waybar (one JSON line for a status-bar custom module)."},
        {"--follow", "", "", V::none, false, "--status",
         "Keep running: print one line now and another each time the cached figures or the summary "
         "change, for status bars that read a command's output as it comes."},
        {"--list-browsers", "", "", V::none, false, "",
         "List the browser profiles found and the services each one is signed in to (cookie names only, "
         "never values)."},
        {"--list-sources", "", "", V::none, false, "",
         "List every sign-in found for each service (tallyglass's own, and those Claude Code, the Codex CLI, "
         "the Cursor editor, Copilot's plug-ins and the GitHub CLI keep): where it is, its account and "
         "expiry, whether it can be used, which one Automatic uses and the pinned choice. Never a token."},
        {"--import-cookies", "", "SOURCE", V::browsers, false, "",
         "Use the sign-in of your own browser: SOURCE is a browser (its default profile: " + browsers +
             "), BROWSER:PROFILE, or the path of a cookies.txt file (a path has a '/' or starts with '~' or '.'; "
             "a bare name is always a browser)."},
        {"--providers", "", "LIST", V::services, true, "--import-cookies",
         "Only these services (default: " + webServices + ")."},
        {"--render-preview", "", "DIR", V::directory, false, "",
         "Draw the panel into PNG files in DIR, one per theme and service (<theme>-<service>.png), and exit."},
        {"--themes", "", "LIST", V::themes, true, "--render-preview",
         "Only these themes, separated by commas (" + themes + ")."},
        {"--providers", "", "LIST", V::services, true, "--render-preview", "Only these services (" + services + ")."},
        {"--snapshot-file", "", "FILE", V::file, false, "--render-preview",
         "Draw the snapshots of this JSON file (an array) instead of the cached ones."},
        {"--help", "-h", "", V::none, false, "", "Show this help and exit."},
        {"--version", "-v", "", V::none, false, "", "Show the version and exit."},
    };
}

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
        for (const Browser browser : allBrowsers) values.emplace_back(browserFamily(browser).cliName);
        break;
    case OptionValue::formats:
        for (const std::string_view name : statusFormatNames) values.emplace_back(name);
        break;
    case OptionValue::none:
    case OptionValue::directory:
    case OptionValue::file: break;
    }
    return values;
}

}  // namespace tallyglass
