#pragma once

#include "app/base/BackgroundTasks.h"
#include "app/refresh/RefreshClock.h"
#include "app/signin/BrowserFollow.h"
#include "app/signin/SignInChain.h"
#include "app/signin/SignInDiscovery.h"
#include "model/ProviderID.h"
#include "model/SignInSourceKind.h"
#include "providers/ProviderTable.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

class QObject;

namespace tallyglass {

class BrowserSignIns;
class CookieStore;

// When and how each service is refreshed: one refresh on demand, all services at once,
// and an automatic-refresh loop per service whose pause grows with consecutive failures.
// A service has at most one refresh under way: asking again while one runs joins it (one
// request, however many clicks, file changes and loop wake-ups meet), except after the
// service's sign-in changed, when the running one is replaced by a refresh that uses it.
// A service whose last refresh could not reach its server is tried again soon when the
// network is back: the system says so (networkAvailable) or another service that could
// not be reached either just answered.
// A refresh runs on a worker: a look at the browser an imported session follows, the
// service's sign-ins (SignInDiscovery), then the adapter through SignInChain. Its outcome
// comes back to the main thread and goes to `Hooks::apply`.
//
// It also owns the one way a stale completion is dropped. Each service has an account
// generation, which forget() (a disconnect) ends: a refresh, a sign-in, a token save or an
// import that began under an earlier generation was for an account that is gone, and does
// not act (see isCurrent and whileCurrent).
//
// Lives on the main thread and is used only there. Destroying it stops every loop and
// asks every running refresh to stop; nothing still running afterwards reaches it.
class RefreshScheduler {
public:
    using Outcome = SignInChain::Outcome;
    // A service's account generation.
    using Generation = int;

    // What the owner does with refreshes, all on the main thread.
    struct Hooks {
        // A refresh of the service begins.
        std::function<void(ProviderID id)> started;
        // Its outcome, unless the service was forgotten meanwhile.
        std::function<void(ProviderID id, Outcome outcome)> apply;
    };
    // What a refresh reads.
    struct Sources {
        ProviderTable providers;
        SignInFinder findSignIns;
        // The source the user pinned the service to (none: Automatic).
        std::function<std::optional<SignInSourceKind>(ProviderID id)> pinned;
        // Where sessions are stored, and the browsers an imported one is followed in.
        CookieStore& cookies;
        const BrowserSignIns& browsers;
        // False in a preview, which follows no browser.
        bool followBrowsers = true;
    };

    // `receiver` receives the workers' results (the owner, on the main thread).
    RefreshScheduler(QObject* receiver, Sources sources, std::shared_ptr<RefreshClock> clock, Hooks hooks);
    ~RefreshScheduler();

    RefreshScheduler(const RefreshScheduler&) = delete;
    RefreshScheduler& operator=(const RefreshScheduler&) = delete;

    // The normal pause between automatic refreshes, in seconds (300 for a service
    // missing from the table).
    static double baseInterval(ProviderID id);
    // The pause after `failures` consecutive failures: doubled per failure up to ×64,
    // never more than 900 seconds.
    static double autoRefreshPause(ProviderID id, int failures);
    // How soon a service that could not reach its server is tried again once the network
    // is back: a moment for name lookup and routes to settle after a link comes up.
    static constexpr double networkRetrySeconds = 5;

    // One refresh of one service, or the one already under way; `done` runs on the main
    // thread when it has ended (applied, stopped or dropped). A service without an adapter
    // finishes at once, untouched (`done` runs before this returns).
    void refresh(ProviderID id, std::function<void()> done = {});
    // Refreshes every service in parallel; `allDone` runs when the last has ended.
    void refreshEach(std::function<void()> allDone);
    // After the service's sign-in changed: a refresh that uses it (one under way, begun
    // with the sign-in before, is replaced; whoever waited for it waits for this one),
    // then — unless the service was forgotten meanwhile — (re)starts its loop, whatever
    // the outcome: a refused sign-in keeps watching its sources.
    void refreshThenLoop(ProviderID id);
    // (Re)starts the service's loop: sleep the pause, refresh, repeat. The first refresh
    // comes one pause after this call. At most one loop per service.
    void scheduleAutoRefresh(ProviderID id);

    // Ends the service's account generation: its loop stops, its running refreshes are
    // stopped and their outcomes dropped, its failures are forgotten.
    void forget(ProviderID id);
    void resetFailures(ProviderID id) {
        failureCounts_[id] = 0;
        unreachable_[id] = false;
    }
    // The network is back: every looping service whose last refresh could not reach its
    // server is refreshed networkRetrySeconds from now instead of after its back-off.
    void networkAvailable();

    Generation generation(ProviderID id) const;
    bool isCurrent(ProviderID id, Generation generation) const { return this->generation(id) == generation; }
    // `then`, made to run only while the service is in the generation it is in now.
    std::function<void()> whileCurrent(ProviderID id, std::function<void()> then) const;

    // Thread-safe: runs a call on the main thread, later, while this scheduler exists.
    BackgroundTasks::Post poster() const { return tasks_.poster(); }

private:
    struct RefreshLoop;
    // A service's refresh under way, across the worker (or two, when the followed browser
    // held a renewed session) that runs it, and everyone waiting for its end.
    struct Inflight {
        Generation generation = 0;
        BackgroundTasks::ID work{};
        std::vector<std::function<void()>> waiting;
    };
    enum class Join { allowed, replace };
    struct RunningWork {
        ProviderID provider;
        Generation generation;
        std::optional<std::stop_callback<std::function<void()>>> parentLink;
        // Main-thread part, run when the work has ended, dropped or not.
        std::function<void()> finish;
        // A newer refresh of the service took its place: its outcome is not applied.
        bool replaced = false;
    };
    // Runs on a worker thread and returns what to apply on the main thread. The returned
    // call holds only values, because it may be dropped on the worker thread.
    using BackgroundWork = std::function<std::function<void()>(std::stop_token)>;

    // Joins the service's refresh under way, or starts one; `replace`: starts one in any
    // case, taking the place (and the waiters) of the one under way.
    void startRefresh(ProviderID id, std::optional<std::stop_token> parentStop, std::function<void()> done,
                      Join join = Join::allowed);
    // Runs the refresh on a worker. `followBrowser`: first look at the browser an imported
    // session is followed in (a refresh that just took the browser's session over does not
    // look again).
    void launch(ProviderID id, const std::shared_ptr<Inflight>& inflight, std::optional<std::stop_token> parentStop,
                bool followBrowser);
    // Ends the refresh: runs its waiters, and forgets it unless a newer one took its place.
    void complete(ProviderID id, const std::shared_ptr<Inflight>& inflight);
    // The service's refresh under way in its current generation that a new request may
    // join (not one being stopped); null when there is none.
    std::shared_ptr<Inflight> joinable(ProviderID id);
    // Stores the followed browser's renewed session as an import does, unless the import
    // was replaced or the service forgotten while it was read.
    void takeFollowedSession(ProviderID id, const BrowserFollow::Look& look, Generation generation);
    void finishRefresh(ProviderID id, Outcome outcome);
    void stopAutoRefresh(ProviderID id);
    void continueLoop(ProviderID id, const std::shared_ptr<RefreshLoop>& loop);
    void armLoop(ProviderID id, const std::shared_ptr<RefreshLoop>& loop, double pause);
    // Runs work on a worker thread; on the main thread, applies its result unless the
    // service was forgotten meanwhile, then runs finish.
    BackgroundTasks::ID runInBackground(ProviderID provider, std::optional<std::stop_token> parentStop,
                                        BackgroundWork work, std::function<void()> finish);
    void finishWork(BackgroundTasks::ID id, const std::function<void()>& apply);

    Sources sources_;
    std::shared_ptr<RefreshClock> clock_;
    Hooks hooks_;
    std::map<ProviderID, std::shared_ptr<RefreshLoop>> loops_;
    std::map<ProviderID, int> failureCounts_;
    // Whether the service's last outcome was a server it could not reach.
    std::map<ProviderID, bool> unreachable_;
    std::map<ProviderID, std::shared_ptr<Inflight>> inflight_;
    std::map<ProviderID, Generation> generations_;
    // Per service, the followed browser database's stamp last read without taking a session
    // from it (unreadable, signed out, the same session): not read again until it changes.
    std::map<ProviderID, std::string> followTried_;
    std::map<BackgroundTasks::ID, RunningWork> running_;
    // Last, so it is destroyed first: workers are stopped before anything they report to.
    BackgroundTasks tasks_;
};

}  // namespace tallyglass
