#include "app/refresh/RefreshScheduler.h"

#include "app/signin/BrowserSessions.h"
#include "app/signin/BrowserSignIns.h"
#include "auth/BrowserIdentityStore.h"
#include "auth/CookieStore.h"
#include "model/CancellationError.h"
#include "model/ProviderError.h"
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

bool isUnreachable(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ProviderError& failure) {
        return failure.kind() == ProviderError::Kind::network;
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
    resetFailures(id);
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

void RefreshScheduler::refreshThenLoop(ProviderID id) {
    // Every outcome keeps the loop: a failure backs off, a refused sign-in is looked at
    // again (the user may sign the tool in again, or import a session).
    startRefresh(id, std::nullopt, whileCurrent(id, [this, id] { scheduleAutoRefresh(id); }), Join::replace);
}

std::shared_ptr<RefreshScheduler::Inflight> RefreshScheduler::joinable(ProviderID id) {
    const auto found = inflight_.find(id);
    if (found == inflight_.end() || found->second->generation != generation(id)) return nullptr;
    const auto work = running_.find(found->second->work);
    // One being stopped (its loop was rescheduled) would end with nothing to show.
    if (work == running_.end() || work->second.replaced) return nullptr;
    if (tasks_.stopSource(found->second->work).stop_requested()) return nullptr;
    return found->second;
}

void RefreshScheduler::startRefresh(ProviderID id, std::optional<std::stop_token> parentStop,
                                    std::function<void()> done, Join join) {
    const auto adapter = sources_.providers.find(id);
    if (adapter == sources_.providers.end() || !adapter->second) {
        if (done) done();
        return;
    }

    std::vector<std::function<void()>> waiting;
    if (const std::shared_ptr<Inflight> running = joinable(id)) {
        if (join == Join::allowed) {
            running->waiting.push_back(std::move(done));
            // Someone besides the loop waits for it now: rescheduling the loop no longer
            // stops it.
            if (!parentStop) running_.at(running->work).parentLink.reset();
            return;
        }
        // Begun with the sign-in from before: its outcome would be about that one.
        RunningWork& work = running_.at(running->work);
        work.replaced = true;
        work.parentLink.reset();
        tasks_.requestStop(running->work);
        waiting = std::exchange(running->waiting, {});
        inflight_.erase(id);
    }
    waiting.push_back(std::move(done));

    auto inflight = std::make_shared<Inflight>();
    inflight->generation = generation(id);
    inflight->waiting = std::move(waiting);
    inflight_[id] = inflight;
    if (hooks_.started) hooks_.started(id);
    launch(id, inflight, std::move(parentStop), true);
}

void RefreshScheduler::complete(ProviderID id, const std::shared_ptr<Inflight>& inflight) {
    if (const auto found = inflight_.find(id); found != inflight_.end() && found->second == inflight) {
        inflight_.erase(found);
    }
    for (const std::function<void()>& done : std::exchange(inflight->waiting, {})) {
        if (done) done();
    }
}

void RefreshScheduler::launch(ProviderID id, const std::shared_ptr<Inflight>& inflight,
                              std::optional<std::stop_token> parentStop, bool followBrowser) {
    const auto provider = sources_.providers.at(id);

    // Only a session imported from a browser profile is followed; a preview has none.
    std::optional<BrowserFollow::Check> follow;
    if (followBrowser && sources_.followBrowsers && traits(id).signIn == SignInKind::webSession) {
        follow = BrowserFollow::Check{sources_.cookies.identitiesFile(), sources_.browsers.home(),
                                      sources_.browsers.keySourceMaker(), followTried_[id]};
    }
    // Set when the refresh goes on on a second worker (the followed browser's session was
    // taken over): this worker's end is not the refresh's.
    auto handedOn = std::make_shared<bool>(false);
    const Generation current = generation(id);

    inflight->work = runInBackground(
        id, parentStop,
        [this, id, provider, find = sources_.findSignIns, pinned = sources_.pinned ? sources_.pinned(id) : std::nullopt,
         follow = std::move(follow), inflight, handedOn, parentStop, current, stored = &sources_.cookies,
         at = std::int64_t(clock_->now().timeIntervalSince1970())](std::stop_token stop) -> std::function<void()> {
            std::optional<BrowserFollow::Look> look;
            if (follow) look = BrowserFollow::look(id, *follow, *stored, at);
            if (look && look->renewed) {
                // Stored on the main thread, as every change of the cookie store is; the
                // refresh then runs again with it.
                return [this, id, look = std::move(*look), inflight, handedOn, parentStop, current] {
                    takeFollowedSession(id, look, current);
                    *handedOn = true;
                    launch(id, inflight, parentStop, false);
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
        [this, id, inflight, handedOn] {
            if (!*handedOn) complete(id, inflight);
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
    const bool wasUnreachable = std::exchange(unreachable_[id], false);
    const bool answered = outcome.snapshot.has_value();
    if (outcome.notSetUp || outcome.snapshot) {
        failureCounts_[id] = 0;
    } else if (isCancellation(outcome.error)) {
        unreachable_[id] = wasUnreachable;
    } else {
        ++failureCounts_[id];
        unreachable_[id] = isUnreachable(outcome.error);
    }
    if (hooks_.apply) hooks_.apply(id, std::move(outcome));
    // A service that could not be reached answers again: the network is back for the
    // others too. (One that was reachable all along says nothing about the others: their
    // own server may be the one that is down.)
    if (answered && wasUnreachable) networkAvailable();
}

void RefreshScheduler::networkAvailable() {
    for (const auto& [id, loop] : loops_) {
        const auto unreachable = unreachable_.find(id);
        if (unreachable == unreachable_.end() || !unreachable->second) continue;
        // One under way already asks the server now.
        if (inflight_.contains(id)) continue;
        armLoop(id, loop, networkRetrySeconds);
    }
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
    const auto failures = failureCounts_.find(id);
    armLoop(id, loop, autoRefreshPause(id, failures == failureCounts_.end() ? 0 : failures->second));
}

void RefreshScheduler::armLoop(ProviderID id, const std::shared_ptr<RefreshLoop>& loop, double pause) {
    if (loop->stop.stop_requested()) return;
    std::weak_ptr<RefreshLoop> weakLoop = loop;
    loop->alarm = clock_->sleep(pause, [this, id, weakLoop] {
        const std::shared_ptr<RefreshLoop> loop = weakLoop.lock();
        if (!loop || loop->stop.stop_requested()) return;
        startRefresh(id, loop->stop.get_token(), [this, id, loop] { continueLoop(id, loop); });
    });
}

// --- workers ---

BackgroundTasks::ID RefreshScheduler::runInBackground(ProviderID provider, std::optional<std::stop_token> parentStop,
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
    return workID;
}

void RefreshScheduler::finishWork(BackgroundTasks::ID id, const std::function<void()>& apply) {
    auto node = running_.extract(id);
    if (node.empty()) return;
    RunningWork& work = node.mapped();
    work.parentLink.reset();
    if (apply && !work.replaced && isCurrent(work.provider, work.generation)) apply();
    if (work.finish) work.finish();
}

}  // namespace tallyglass
