/*
 * Builds the text and the link for a new bug report on the tracker. openNewIssue hands
 * BugReportRequest two steps. The first gathers facts: the system header and whether the token can
 * be read. The second turns those facts and the model's statuses into a diagnostics text, made of
 * the header and one line per service from serviceLine. newIssueURL packs that text, the template
 * name and the selected service into a fully percent-encoded query on the tracker's issues/new
 * path, and the result goes to openURL, which by default is the desktop's URL handler.
 */
#include "tools/BugReport.h"

#include "app/AppModel.h"
#include "app/signin/GitHubToken.h"
#include "model/ProviderTraits.h"
#include "tools/BugReportRequest.h"
#include "tools/BuildVersion.h"
#include "tools/SystemDescription.h"

#include <QByteArray>
#include <QDesktopServices>

#include <utility>
#include <vector>

namespace tallyglass::BugReport {
namespace {

// Percent-encodes everything but the unreserved characters. Qt's QUrlQuery would leave
// '+' alone, which the tracker's form decoding reads as a space.
QByteArray queryItem(std::string_view name, std::string_view value) {
    // Only the value is encoded, since the names are fixed ASCII words; a value a+b becomes a%2Bb,
    // and a space becomes %20.
    return QByteArray(name.data(), static_cast<qsizetype>(name.size())) + '=' +
           QByteArray(value.data(), static_cast<qsizetype>(value.size())).toPercentEncoding();
}

std::string serviceLine(ProviderID id, const std::map<ProviderID, ProviderStatus>& statuses,
                        const std::set<ProviderID>& configured) {
    const auto found = statuses.find(id);
    const ProviderStatus* status = found == statuses.end() ? nullptr : &found->second;
    const ProviderSnapshot* snapshot = status && status->snapshot ? &*status->snapshot : nullptr;

    std::string name(rawValue(id));
    // Names shorter than 8 characters are padded to 8 so the fields line up, so a 5-letter name
    // gets three spaces; longer names are left as they are.
    if (name.size() < 8) name.resize(8, ' ');

    std::vector<std::string> fields{
        name,
        "plan=" + (snapshot && snapshot->plan ? *snapshot->plan : std::string("\u2014")),
        std::string("creds=") + (configured.contains(id) ? "yes" : "no"),
        "windows=" + std::to_string(snapshot ? snapshot->windows.size() : 0),
    };
    // An error takes precedence over a snapshot; without a status, or with neither error nor
    // snapshot, the line ends after the four fields above.
    if (status) {
        if (status->error) {
            fields.push_back("error=" + *status->error);
            // The card says it plainly; whoever reads the report needs the transport's words.
            if (status->errorDetail) fields.push_back("detail=" + *status->errorDetail);
        } else if (snapshot) {
            fields.push_back("ok");
        }
    }

    std::string line;
    for (const std::string& field : fields) {
        // Fields are joined by two spaces, for example "plan=pro  creds=yes".
        if (!line.empty()) line += "  ";
        line += field;
    }
    return line;
}

}  // namespace

std::string appVersion() { return BuildVersion::text(); }

std::string osVersion() { return SystemDescription::osVersion(); }

std::string architecture() { return SystemDescription::architecture(); }

QUrl newIssueURL(std::string_view diagnostics, std::optional<ProviderID> provider) {
    const QUrl base(QString::fromUtf8(tracker.data(), static_cast<qsizetype>(tracker.size())));
    QByteArray query = queryItem("template", "bug_report.yml");
    if (provider) query += '&' + queryItem("provider", displayName(*provider));
    query += '&' + queryItem("diagnostics", diagnostics);

    QUrl url = base;
    url.setPath(base.path() + QStringLiteral("/issues/new"));
    // Strict: the query is fully encoded already and must be taken byte for byte.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    // If the built URL fails validation, the bare tracker address is opened instead.
    return url.isValid() ? url : base;
}

std::string systemHeader() {
    return "app:  " + appVersion() + "\nos:   " + osVersion() + " (" + architecture() + ")\n";
}

std::string diagnostics(std::string_view header, const std::map<ProviderID, ProviderStatus>& statuses,
                        const std::set<ProviderID>& configured) {
    std::string text(header);
    // Every provider gets a line, in allProviderIDs order, whether or not it has a status.
    for (const ProviderID id : allProviderIDs) text += "\n" + serviceLine(id, statuses, configured);
    return text;
}

void openNewIssue(AppModel& model, OpenNewIssueActions actions) {
    // Missing actions fall back to the model's token reader and the desktop's URL handler; a
    // caller can supply its own instead.
    if (!actions.readToken) actions.readToken = model.gitHubToken().reader();
    if (!actions.openURL) actions.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    auto* request = new BugReportRequest(model);
    request->start(
        [read = std::move(actions.readToken)] {
            BugReportRequest::Facts facts;
            facts.systemHeader = systemHeader();
            // Any exception from the reader counts as an unreadable token instead of escaping.
            try {
                // Only the fact that it could be read leaves this scope, never the token.
                (void)read();
                facts.tokenReadable = true;
            } catch (...) {
                facts.tokenReadable = false;
            }
            return facts;
        },
        [&model, open = std::move(actions.openURL)](const BugReportRequest::Facts& facts) {
            std::set<ProviderID> configured;
            for (const auto& [id, status] : model.statuses()) {
                // A token service counts as configured when the token could be read; any other
                // service counts as configured when its status has a snapshot.
                const bool usesToken = traits(id).signIn == SignInKind::token;
                if (usesToken ? facts.tokenReadable : status.snapshot.has_value()) configured.insert(id);
            }
            // The selected tab, if there is one, becomes the provider field in the link.
            open(newIssueURL(diagnostics(facts.systemHeader, model.statuses(), configured), model.selectedTab()));
        });
}

}  // namespace tallyglass::BugReport
