#pragma once

#include "model/ProviderID.h"
#include "model/ProviderStatus.h"

#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tallyglass {

class AppModel;

// The address of a prefilled new-issue page on the project's tracker. The program sends
// nothing itself: the user reviews the form in the browser and submits it, or not. No
// e-mail address, account name, cookie, token or usage figure enters the text.
namespace BugReport {

inline constexpr std::string_view tracker = "https://github.com/tallyglass/tallyglass";

// "0.1.0 (abc1234)": the version, then the build's commit ("?" when unknown).
std::string appVersion();
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0".
std::string osVersion();
// "x86_64".
std::string architecture();

// tracker/issues/new with the query items template=bug_report.yml, provider=<display
// name> (only with a service) and diagnostics=<text>, each value percent-encoded — '+',
// '&', '=' included, so the text arrives exactly as written.
QUrl newIssueURL(std::string_view diagnostics, std::optional<ProviderID> provider);

// "app:  <version>" and "os:   <system> (<architecture>)" lines. Reads files of the
// machine, so the button asks for it off the UI thread.
std::string systemHeader();

// The header, an empty line, and one line per service: raw value padded to 8, plan,
// whether its credential is in place, window count, and error= (with the technical
// detail= behind it, when there is one) or ok.
std::string diagnostics(std::string_view header, const std::map<ProviderID, ProviderStatus>& statuses,
                        const std::set<ProviderID>& configured);

// What the "Report a bug" button does, with the two outside effects replaceable for tests.
struct OpenNewIssueActions {
    // Reads the stored GitHub token, throwing when it cannot (the model's token owner when
    // empty). Runs on a worker thread; only whether it succeeded is kept.
    std::function<std::string()> readToken;
    // Opens the page (QDesktopServices::openUrl when empty). Runs on the main thread.
    std::function<void(const QUrl&)> openURL;
};

// Works out which services have their credential in place (Copilot: the keyring holds a
// readable token; the others: a snapshot is shown), builds the diagnostics for the
// model's statuses and the selected service, and opens the page. The keyring and the
// machine are asked on a worker thread so a slow or absent Secret Service never freezes
// the panel; the page opens afterwards on the main thread, unless the model is gone.
void openNewIssue(AppModel& model, OpenNewIssueActions actions = {});

}  // namespace BugReport
}  // namespace tallyglass
