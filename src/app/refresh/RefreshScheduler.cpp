#include "app/refresh/RefreshScheduler.h"

#include "app/signin/BrowserSessions.h"
#include "app/signin/BrowserSignIns.h"
#include "auth/BrowserIdentityStore.h"
#include "auth/CookieStore.h"
#include "model/CancellationError.h"
#include "model/ProviderTraits.h"
#include "model/ServiceText.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tallyglass {
namespace {

// How long quitting waits for running work. A stopped transfer or retry wait ends at
// once; what is still running after this (a keyring call to a daemon that does not
// answer) is left behind rather than holding the program on its way out.
constexpr std::chrono::milliseconds shutdownGrace{150};

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// One service's automatic-refresh loop. Stopping it also stops the refresh it is running
// (each of its refreshes links its own stop to this one).
struct RefreshScheduler::RefreshLoop {
    std::stop_source stop;
    std::unique_ptr<RefreshClock::Alarm> alarm;
};

RefreshScheduler::RefreshScheduler(QObject* receiver, Sources sources, std::shared_ptr<RefreshClock> clock, Hooks hooks)
    : sources_(std::move(sources)),
      clock_(std::move(clock)),
      hooks_(std::move(hooks)),
      tasks_(receiver, shutdownGrace) {}

RefreshScheduler::~RefreshScheduler() {
    for (auto& [id, loop] : loops_) {
        loop->stop.request_stop();
        loop->alarm.reset();
    }
    loops_.clear();
    // tasks_, destroyed first of the members, drops every result still to come, stops the
    // running refreshes and waits a moment for them.
}

double RefreshScheduler::baseInterval(ProviderID id) { return traits(id).baseRefreshSeconds; }

double RefreshScheduler::autoRefreshPause(ProviderID id, int failures) {
    const double base = baseInterval(id);
    if (failures <= 0) return base;
    return std::min(base * std::ldexp(1.0, std::min(failures, 6)), 900.0);
}

// --- generations ---

RefreshScheduler::Generation RefreshScheduler::generation(ProviderID id) const {
    const auto found = generations_.find(id);
    return found == generations_.end() ? 0 : found->second;
}

std::function<void()> RefreshScheduler::whileCurrent(ProviderID id, std::function<void()> then) const {
    return [this, id, generation = generation(id), then = std::move(then)] {
        if (isCurrent(id, generation) && then) then();
    };
}

void RefreshScheduler::forget(ProviderID id) {
    ++generations_[id];
    stopAutoRefresh(id);
    failureCounts_[id] = 0;
    // A refresh already under way would otherwise bring the account's figures (and its
    // cached copy) back after they were forgotten: it is stopped, and its outcome, if one
    // still comes, belongs to the ended generation.
    for (const auto& [workID, work] : running_) {
        if (work.provider == id) tasks_.requestStop(workID);
    }
}

// --- refreshes ---

void RefreshScheduler::refreshEach(std::function<void()> allDone) {
    auto remaining = std::make_shared<std::size_t>(allProviderIDs.size());
    auto finished = std::make_shared<std::function<void()>>(std::move(allDone));
    for (const ProviderID id : allProviderIDs) {
        refresh(id, [remaining, finished] {
            if (--*remaining == 0 && *finished) (*finished)();
        });
    }
}

void RefreshScheduler::refresh(ProviderID id, std::function<void()> done) {
    startRefresh(id, std::nullopt, std::move(done));
}

void RefreshScheduler::refreshThenLoop(ProviderID id, std::function<bool()> keepsLoop) {
    refresh(id, whileCurrent(id, [this, id, keepsLoop = std::move(keepsLoop)] {
                if (!keepsLoop || keepsLoop()) scheduleAutoRefresh(id);
            }));
}

void RefreshScheduler::startRefresh(ProviderID id, std::optional<std::stop_token> parentStop,
                                    std::function<void()> done, bool followBrowser) {
    const auto adapter = sources_.providers.find(id);
    if (adapter == sources_.providers.end() || !adapter->second) {
        if (done) done();
        return;
    }
    if (hooks_.started) hooks_.started(id);

    // Only a session imported from a browser profile is followed; a preview has none.
    std::optional<BrowserFollow::Check> follow;
    if (followBrowser && sources_.followBrowsers && traits(id).signIn == SignInKind::webSession) {
        follow = BrowserFollow::Check{sources_.cookies.identitiesFile(), sources_.browsers.home(),
                                      sources_.browsers.keySourceMaker(), followTried_[id]};
    }
    // Handed on to the refresh that follows when the browser's session is taken over.
    auto pendingDone = std::make_shared<std::function<void()>>(std::move(done));
    const Generation current = generation(id);

    runInBackground(
        id, parentStop,
        [this, id, provider = adapter->second, find = sources_.findSignIns,
         pinned = sources_.pinned ? sources_.pinned(id) : std::nullopt, follow = std::move(follow), pendingDone,
         parentStop, current, stored = &sources_.cookies,
         at = std::int64_t(clock_->now().timeIntervalSince1970())](std::stop_token stop) -> std::function<void()> {
            std::optional<BrowserFollow::Look> look;
            if (follow) look = BrowserFollow::look(id, *follow, *stored, at);
            if (look && look->renewed) {
                // Stored on the main thread, as every change of the cookie store is; the
                // refresh then runs again with it.
                return [this, id, look = std::move(*look), pendingDone, parentStop, current] {
                    takeFollowedSession(id, look, current);
                    startRefresh(id, parentStop, std::exchange(*pendingDone, {}), false);
                };
            }
            std::optional<std::string> tried;
            if (look) tried = look->stamp;

            Outcome outcome;
            try {
                // Discovery runs here too: it reads files and the keyring.
                const std::vector<SignInCredential> found = find ? find(id) : std::vector<SignInCredential>{};
                outcome = SignInChain::run(*provider, found, pinned, stop);
                // Bounded here, on the worker, so no service text of any length or
                // content reaches the model, the cache, the terminal or the panel.
                if (outcome.snapshot) outcome.snapshot = ServiceText::bounded(std::move(*outcome.snapshot));
            } catch (...) {
                outcome.snapshot.reset();
                outcome.error = std::current_exception();
            }
            return [this, id, outcome = std::move(outcome), tried = std::move(tried)]() mutable {
                if (tried) followTried_[id] = *tried;
                finishRefresh(id, std::move(outcome));
            };
        },
        [pendingDone] {
            if (*pendingDone) (*pendingDone)();
        });
}

void RefreshScheduler::takeFollowedSession(ProviderID id, const BrowserFollow::Look& look, Generation generation) {
    if (!isCurrent(id, generation) || !look.renewed) return;
    CookieStore& cookies = sources_.cookies;
    // The user may have replaced the import (another import, a sign-in window) meanwhile:
    // that source is theirs now, and is not overwritten.
    if (BrowserIdentityStore(cookies.identitiesFile()).followed(id) != look.followed) return;
    // Exactly as an import: cookies and identity together, or neither. One that cannot be
    // stored leaves the stored session, which the refresh then uses; not read again until
    // the database changes once more.
    const auto outcome =
        BrowserSessions::importInto(*look.renewed, {id}, cookies, std::int64_t(clock_->now().timeIntervalSince1970()));
    if (!outcome.front().stored) followTried_[id] = look.stamp;
}

void RefreshScheduler::finishRefresh(ProviderID id, Outcome outcome) {
    // The pause of the loop: a success (or nothing to read the service with) starts it
    // afresh, a failure lengthens it, and a stopped refresh leaves it as it was.
    if (outcome.notSetUp || outcome.snapshot) {
        failureCounts_[id] = 0;
    } else if (!isCancellation(outcome.error)) {
        ++failureCounts_[id];
    }
    if (hooks_.apply) hooks_.apply(id, std::move(outcome));
}

// --- loops ---

void RefreshScheduler::scheduleAutoRefresh(ProviderID id) {
    stopAutoRefresh(id);
    auto loop = std::make_shared<RefreshLoop>();
    loops_[id] = loop;
    continueLoop(id, loop);
}

void RefreshScheduler::stopAutoRefresh(ProviderID id) {
    const auto found = loops_.find(id);
    if (found == loops_.end()) return;
    found->second->stop.request_stop();
    found->second->alarm.reset();
    loops_.erase(found);
}

void RefreshScheduler::continueLoop(ProviderID id, const std::shared_ptr<RefreshLoop>& loop) {
    if (loop->stop.stop_requested()) return;
    const auto failures = failureCounts_.find(id);
    const double pause = autoRefreshPause(id, failures == failureCounts_.end() ? 0 : failures->second);
    std::weak_ptr<RefreshLoop> weakLoop = loop;
    loop->alarm = clock_->sleep(pause, [this, id, weakLoop] {
        const std::shared_ptr<RefreshLoop> loop = weakLoop.lock();
        if (!loop || loop->stop.stop_requested()) return;
        startRefresh(id, loop->stop.get_token(), [this, id, loop] { continueLoop(id, loop); });
    });
}

// --- workers ---

void RefreshScheduler::runInBackground(ProviderID provider, std::optional<std::stop_token> parentStop,
                                       BackgroundWork work, std::function<void()> finish) {
    const BackgroundTasks::ID workID =
        tasks_.start([this, work = std::move(work)](BackgroundTasks::ID id, std::stop_token stop) {
            // The scheduler is used only inside the delivered call, which runs only while it exists.
            return [this, id, apply = work(stop)] { finishWork(id, apply); };
        });

    RunningWork& record = running_[workID];
    record.provider = provider;
    record.generation = generation(provider);
    record.finish = std::move(finish);
    if (parentStop) {
        record.parentLink.emplace(*parentStop,
                                  [source = tasks_.stopSource(workID)]() mutable { source.request_stop(); });
    }
}

void RefreshScheduler::finishWork(BackgroundTasks::ID id, const std::function<void()>& apply) {
    auto node = running_.extract(id);
    if (node.empty()) return;
    RunningWork& work = node.mapped();
    work.parentLink.reset();
    if (apply && isCurrent(work.provider, work.generation)) apply();
    if (work.finish) work.finish();
}

}  // namespace tallyglass
