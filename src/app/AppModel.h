#pragma once

// Qt first, for moc (see cmake/Layer.cmake).
#include <QObject>

#include "app/account/AccountActions.h"
#include "app/refresh/RefreshClock.h"
#include "app/refresh/RefreshScheduler.h"
#include "app/signin/BrowserSignIns.h"
#include "app/signin/GitHubToken.h"
#include "app/signin/SessionAuthWindow.h"
#include "app/signin/SignInChain.h"
#include "app/signin/SignInDiscovery.h"
#include "app/store/PanelState.h"
#include "app/store/SettingsStore.h"
#include "auth/tools/ToolEnvironment.h"
#include "model/AppTheme.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"
#include "model/ProviderStatus.h"
#include "model/UsageHistory.h"
#include "providers/ProviderTable.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

class CookieStore;
class UsageStore;

// How the model reaches the keyring, the user's browsers, the sign-in helper and the
// developer tools; tests put in their own. (Declared outside AppModel: GCC cannot use a
// nested struct's member initialisers in a default argument of the enclosing class, GCC
// bug 88165.)
struct AppAccountStores {
    // The keyring calls of the GitHub token (empty members: the Secret Service).
    GitHubToken::Keyring gitHubKeyring;
    // Where the user's own browsers are looked for, and their cookie keys.
    BrowserSignIns::Environment browsers;
    // Ends the service's open sign-in window without its session being copied back, then
    // has the sign-in helper delete the service's cookies from its browser profile, in the
    // background; `cleared` runs on the main thread after that. Without it the next
    // sign-in window would still be signed in and write the session back to cookies.txt.
    // Empty: SessionAuthWindow::clearProfile (no window to end).
    std::function<void(ProviderID provider, std::function<void()> cleared)> clearBrowserProfile;
    // Finds each service's sign-ins for a refresh (on its worker). Empty: the stored
    // session or token above, then the developer tools' sign-ins found in `tools`.
    SignInFinder findSignIns;
    // Where the developer tools' sign-ins are looked for. Empty: this user's home folder,
    // environment and keyring.
    std::function<ToolEnvironment()> tools;
};

// The one object the views talk to: a status per service and the usage history, with
// the signals that tell of their changes. It holds the statuses and applies each
// refresh's outcome to them; everything else is one of its parts:
//   RefreshScheduler  the refreshes, their loops and back-off, their workers, and the one
//                     way a stale completion is dropped (account generations);
//   AccountActions    connect, disconnect, the GitHub token, browser imports, pinned
//                     sign-ins, cookies.txt changed by another process;
//   PanelState        the selected tab and the theme;
//   UsageStore        the snapshot cache, the history and the panel's few keys in the
//                     settings file, written on a worker.
//
// Lives on the main thread and is used only there. Adapters run on worker threads; their
// outcomes come back as queued calls and are applied in the order they finish. The
// asynchronous operations take a completion (`done`) that runs on the main thread once
// the outcome is applied; it never runs after the model is destroyed. Destroying the
// model stops every loop and asks every running refresh to stop; nothing that is still
// running afterwards can reach it. The UI thread never waits for the settings file.
class AppModel : public QObject {
    Q_OBJECT

public:
    using SignInPresenter = AccountActions::SignInPresenter;

    using AccountStores = AppAccountStores;

    // Preview snapshots make a preview model: it shows exactly those snapshots, reads no
    // cached ones, starts with an empty history, and never writes the theme. `cookies`:
    // the stored web sessions that refreshes use and disconnect clears (a preview never
    // reads it).
    AppModel(std::optional<std::vector<ProviderSnapshot>> previewSnapshots, SettingsStore& settings,
             CookieStore& cookies, ProviderTable providers, std::shared_ptr<RefreshClock> clock = nullptr,
             AccountStores stores = {}, QObject* parent = nullptr);
    ~AppModel() override;

    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // --- state ---
    // Holds an entry for every service, always.
    const std::map<ProviderID, ProviderStatus>& statuses() const { return statuses_; }
    const ProviderStatus& status(ProviderID id) const { return statuses_.at(id); }

    ProviderID selectedTab() const { return panel_.selectedTab(); }
    void setSelectedTab(ProviderID id);

    AppTheme theme() const { return panel_.theme(); }
    // Saves the choice on every call (not in a preview model), in the background.
    void setTheme(AppTheme theme);

    bool isPreview() const { return isPreview_; }
    const UsageHistory& history() const { return history_; }
    const ProviderTable& providers() const { return providers_; }

    // The owner of the GitHub token (presence, save, remove), shared by the card, the bug
    // report and disconnect.
    GitHubToken& gitHubToken() { return gitHubToken_; }
    // The user's own browsers as a way to sign in.
    BrowserSignIns& browserSignIns() { return browserSignIns_; }

    // Where the settings are written, off the UI thread (the notifier's keys go there too).
    UsageStore& usageStore() { return *usage_; }

    const SignInPresenter& presentSignIn() const { return actions_.presentSignIn(); }
    void setPresentSignIn(SignInPresenter presenter);

    // --- refreshing ---
    // The normal pause between automatic refreshes, in seconds (300 for a service
    // missing from the table).
    static double baseInterval(ProviderID id) { return RefreshScheduler::baseInterval(id); }
    // The pause after `failures` consecutive failures: doubled per failure up to ×64,
    // never more than 900 seconds.
    static double autoRefreshPause(ProviderID id, int failures) {
        return RefreshScheduler::autoRefreshPause(id, failures);
    }

    // Refreshes every service in parallel, then gives each one that has an adapter its
    // automatic-refresh loop, whatever the outcome. Called once by the shell.
    void start(std::function<void()> done = {});
    // Refreshes every service in parallel; schedules nothing.
    void refreshAll(std::function<void()> done = {});
    // One refresh of one service, or the one already under way (one request however often
    // it is asked). A service without an adapter finishes at once, untouched (`done` runs
    // before this returns).
    void refresh(ProviderID id, std::function<void()> done = {});
    // (Re)starts the service's loop: sleep the pause, refresh, repeat. The first refresh
    // comes one pause after this call. At most one loop per service.
    void scheduleAutoRefresh(ProviderID id);
    // A model that refreshes once and ends (the command line): error texts promise no
    // retry ("Server error (500)." rather than "… — retrying.").
    void setOneShot(bool oneShot) { oneShot_ = oneShot; }
    // The system says the network is up again: services whose last refresh could not
    // reach their server are tried again within seconds, not after their back-off.
    void networkAvailable();

    // --- account actions ---
    // Asks the shell (presentSignIn) for the service's sign-in window; when it finishes,
    // refreshes the service and schedules its loop. A window that could not open says so
    // in the service's status instead. Nothing for Copilot, whose token is pasted into its
    // card, or while no presenter is installed.
    void connect(ProviderID id);
    // Stops the loop, ends the service's sign-in window, forgets the credential (a token
    // service: the keyring token; the others: their cookies and browser profile session)
    // and everything shown or kept for the service. Nothing that was under way for the
    // service then (a refresh, a sign-in, a token save, an import) brings it back.
    void disconnect(ProviderID id, std::function<void()> done = {});
    // Stores a pasted GitHub token, then refreshes Copilot once and starts its loop.
    void saveGitHubToken(std::string token);
    // Follows cookies.txt on disk from now on: when another process changes a service's
    // session (an import from the command line), the service is refreshed, unless
    // `isSigningIn` says its sign-in window is open (that window refreshes it on close).
    void watchCookieFile(std::function<bool(ProviderID)> isSigningIn);

    // Takes the service's session over from a browser profile of the user's (read off the
    // UI thread), then refreshes the service and starts its loop. When that fails the
    // service's status says why.
    void useBrowserSignIn(ProviderID id, const BrowserProfile& profile);

    // --- sign-ins ---
    // The source the user pinned the service to; none: Automatic.
    std::optional<SignInSourceKind> pinnedSource(ProviderID id) const;
    // Keeps the choice in the settings (none: Automatic; written in the background) and
    // refreshes the service with it.
    void setPinnedSource(ProviderID id, std::optional<SignInSourceKind> kind);
    // The finder refreshes use, for callers that list the sources themselves (off the UI
    // thread only: it reads files and the keyring).
    const SignInFinder& signInFinder() const { return findSignIns_; }

    // --- texts ---
    std::string statusText(ProviderID id) const;
    std::string compactSummary() const;
    // The tray's tooltip: the compact summary naming the sign-in behind it, or what to do
    // when nothing is set up.
    std::string toolTip() const;

    // What is wrong with the files this model keeps its state in (settings that cannot be
    // read or written, a cookie file that cannot be read), one text each, for the user;
    // empty when all is well and always in a preview model.
    std::vector<std::string> localStateProblems() const;
    // The problems, then what is worth knowing although nothing is wrong any more (where a
    // corrupt settings file was kept): the header's tooltip.
    std::vector<std::string> localStateNotes() const;

    // Writes the snapshots and history still waiting for the settings file (saves go out
    // on a worker thread), on this thread. The command line calls it before it reports.
    // True when everything was written.
    bool flushSaves();
    // The last save found another tallyglass holding the settings past the deadline.
    bool savesFoundLockHeld() const;
    // Why the last save of the figures did not happen; none when it did.
    std::optional<std::string> saveProblem() const;

    // The model's clock: the moment its statuses are judged at.
    Date now() const;

signals:
    void statusChanged(tallyglass::ProviderID id);
    void selectedTabChanged(tallyglass::ProviderID id);
    void themeChanged(tallyglass::AppTheme theme);
    void historyChanged();
    void presentSignInChanged();

private:
    using FetchOutcome = SignInChain::Outcome;

    void applyOutcome(ProviderID id, FetchOutcome outcome);
    // Forgets everything shown or kept for the service; the history's series of it go
    // from the stored copy too.
    void clearStatus(ProviderID id);
    void saveHistory();

    const bool isPreview_;
    bool oneShot_ = false;
    const ProviderTable providers_;
    SettingsStore& settings_;
    CookieStore& cookies_;
    std::shared_ptr<RefreshClock> clock_;
    std::map<ProviderID, ProviderStatus> statuses_;
    UsageHistory history_;

    // The parts, in the order they are built; destroyed the other way round, so the
    // refreshes stop before anything they report to goes.
    std::unique_ptr<UsageStore> usage_;
    PanelState panel_;
    GitHubToken gitHubToken_;
    BrowserSignIns browserSignIns_;
    SignInFinder findSignIns_;
    RefreshScheduler scheduler_;
    AccountActions actions_;
};

}  // namespace tallyglass
