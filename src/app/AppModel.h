#pragma once

#include "app/BackgroundTasks.h"
#include "app/BrowserFollow.h"
#include "app/BrowserSignIns.h"
#include "app/GitHubToken.h"
#include "app/RefreshClock.h"
#include "app/SessionAuthWindow.h"
#include "app/SettingsStore.h"
#include "app/SignInChain.h"
#include "app/SignInDiscovery.h"
#include "auth/tools/ToolEnvironment.h"
#include "model/AppTheme.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"
#include "model/ProviderStatus.h"
#include "model/UsageHistory.h"
#include "providers/ProviderTable.h"

#include <QObject>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tallyglass {

class CookieFileWatch;
class CookieStore;
class SessionRefreshThrottle;
class UsageStore;

// The credential stores that AppModel::disconnect clears. The program uses the shared
// cookie store and the keyring; tests put in their own. (Declared outside AppModel:
// GCC cannot use a nested struct's member initialisers in a default argument of the
// enclosing class, GCC bug 88165.)
struct AppAccountStores {
    // The store the web sessions live in, built by the composition root; required for
    // every model but a preview one (which never reads it).
    CookieStore* cookies = nullptr;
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

// The one object behind the whole interface: a status per service, the selected tab,
// the theme, the usage history, the adapters, and the refreshes — all services at launch,
// one on demand, and an automatic-refresh loop per connected service whose pause grows
// with consecutive failures.
//
// Lives on the main thread and is used only there. Adapters run on worker threads; their
// outcomes come back as queued calls and are applied in the order they finish. The
// asynchronous operations take a completion (`done`) that runs on the main thread once
// the outcome is applied; it never runs after the model is destroyed. Destroying the
// model stops every loop and asks every running refresh to stop; nothing that is still
// running afterwards can reach it.
class AppModel : public QObject {
    Q_OBJECT

public:
    using SignInPresenter = std::function<void(ProviderID provider, SignInCompletion completion)>;

    using AccountStores = AppAccountStores;

    // Preview snapshots make a preview model: it shows exactly those snapshots, reads no
    // cached ones, starts with an empty history, and never writes the theme.
    AppModel(std::optional<std::vector<ProviderSnapshot>> previewSnapshots, SettingsStore& settings,
             ProviderTable providers,
             std::shared_ptr<RefreshClock> clock = nullptr, AccountStores stores = {},
             QObject* parent = nullptr);
    ~AppModel() override;

    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // --- state ---
    // Holds an entry for every service, always.
    const std::map<ProviderID, ProviderStatus>& statuses() const { return statuses_; }
    const ProviderStatus& status(ProviderID id) const { return statuses_.at(id); }

    ProviderID selectedTab() const { return selectedTab_; }
    void setSelectedTab(ProviderID id);

    AppTheme theme() const { return theme_; }
    // Saves the choice on every call (not in a preview model).
    void setTheme(AppTheme theme);

    bool isPreview() const { return isPreview_; }
    const UsageHistory& history() const { return history_; }
    const ProviderTable& providers() const { return providers_; }

    // The owner of the GitHub token (presence, save, remove), shared by the card, the bug
    // report and disconnect.
    GitHubToken& gitHubToken() { return gitHubToken_; }
    // The user's own browsers as a way to sign in.
    BrowserSignIns& browserSignIns() { return browserSignIns_; }

    const SignInPresenter& presentSignIn() const { return presentSignIn_; }
    void setPresentSignIn(SignInPresenter presenter);

    // --- refreshing ---
    // The normal pause between automatic refreshes, in seconds (300 for a service
    // missing from the table).
    static double baseInterval(ProviderID id);
    // The pause after `failures` consecutive failures: doubled per failure up to ×64,
    // never more than 900 seconds.
    static double autoRefreshPause(ProviderID id, int failures);

    // Refreshes every service in parallel, then gives each one that has a snapshot its
    // automatic-refresh loop. Called once by the shell.
    void start(std::function<void()> done = {});
    // Refreshes every service in parallel; schedules nothing.
    void refreshAll(std::function<void()> done = {});
    // One refresh of one service. A service without an adapter finishes at once,
    // untouched (`done` runs before this returns).
    void refresh(ProviderID id, std::function<void()> done = {});
    // (Re)starts the service's loop: sleep the pause, refresh, repeat. The first refresh
    // comes one pause after this call. At most one loop per service.
    void scheduleAutoRefresh(ProviderID id);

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
    // Keeps the choice in the settings (none: Automatic) and refreshes the service with it.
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
    struct RefreshLoop;
    struct RunningWork {
        std::optional<ProviderID> provider;  // set for refreshes, which disconnect discards
        bool discarded = false;
        std::optional<std::stop_callback<std::function<void()>>> parentLink;
        // Main-thread part, run when the work has ended, discarded or not.
        std::function<void()> finish;
    };
    using FetchOutcome = SignInChain::Outcome;
    // Runs on a worker thread and returns what to apply on the main thread. The returned
    // call holds only values, because it may be dropped on the worker thread.
    using BackgroundWork = std::function<std::function<void()>(std::stop_token)>;

    // `followBrowser`: first look at the browser an imported session is followed in (a
    // refresh that just took the browser's session over does not look again).
    void startRefresh(ProviderID id, std::optional<std::stop_token> parentStop,
                      std::function<void()> done, bool followBrowser = true);
    // Stores the followed browser's renewed session as an import does, unless the import
    // was replaced or the service disconnected while it was read.
    void takeFollowedSession(ProviderID id, const BrowserFollow::Look& look, int epoch);
    void applyOutcome(ProviderID id, FetchOutcome outcome);
    void refreshEach(std::function<void()> allDone);
    void stopAutoRefresh(ProviderID id);
    void continueLoop(ProviderID id, const std::shared_ptr<RefreshLoop>& loop);
    void clearStatus(ProviderID id);
    // Counts the service's disconnects: work that began under an earlier count was for an
    // account that is gone, and its completion must not act.
    int disconnects(ProviderID id) const;
    // `cleared`: a service whose series go from the stored copy too.
    void saveHistory();
    CookieStore& cookies() const;
    // Runs work on a worker thread; on the main thread, applies its result unless the
    // work was discarded meanwhile, then runs finish.
    void runInBackground(std::optional<ProviderID> provider, std::optional<std::stop_token> parentStop,
                         BackgroundWork work, std::function<void()> finish);
    void finishWork(BackgroundTasks::ID id, const std::function<void()>& apply);

    // The members, in the order the rest of the program knows them.
    std::map<ProviderID, ProviderStatus> statuses_;
    ProviderID selectedTab_ = ProviderID::claude;
    AppTheme theme_ = AppTheme::ultraviolet;
    const bool isPreview_;
    UsageHistory history_;
    const ProviderTable providers_;
    SignInPresenter presentSignIn_;
    std::map<ProviderID, std::shared_ptr<RefreshLoop>> refreshTasks_;
    std::map<ProviderID, int> failureCounts_;
    std::map<ProviderID, int> disconnects_;
    // Per service, the followed browser database's stamp last read without taking a session
    // from it (unreadable, signed out, the same session): not read again until it changes.
    std::map<ProviderID, std::string> followTried_;

    // Machinery.
    SettingsStore& settings_;
    std::shared_ptr<RefreshClock> clock_;
    AccountStores stores_;
    std::map<BackgroundTasks::ID, RunningWork> running_;
    GitHubToken gitHubToken_;
    BrowserSignIns browserSignIns_;
    std::unique_ptr<CookieFileWatch> cookieFileWatch_;
    std::unique_ptr<SessionRefreshThrottle> sessionRefreshes_;
    std::unique_ptr<UsageStore> usage_;
    SignInFinder findSignIns_;
    // Last, so it is destroyed first: workers are stopped before anything they report to.
    BackgroundTasks tasks_;
};

}  // namespace tallyglass
