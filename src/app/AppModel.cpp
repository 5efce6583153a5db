#include "app/AppModel.h"

#include "app/CookieFileWatch.h"
#include "app/SessionAuthWindow.h"
#include "app/SessionRefreshThrottle.h"
#include "app/SignInPins.h"
#include "app/SnapshotCache.h"
#include "app/SystemRefreshClock.h"
#include "app/ThemeStore.h"
#include "app/UsageStore.h"
#include "auth/BrowserIdentityStore.h"
#include "auth/CookieStore.h"
#include "auth/tools/ToolSignIns.h"
#include "model/CancellationError.h"
#include "model/ProviderError.h"
#include "model/ProviderTraits.h"
#include "model/ServiceText.h"
#include "model/StatusSummary.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tallyglass {
namespace {

constexpr std::string_view historyKey = "usage.history.v1";

// How long quitting waits for running work. A stopped transfer or retry wait ends at
// once; what is still running after this (a keyring call to a daemon that does not
// answer) is left behind rather than holding the program on its way out.
constexpr std::chrono::milliseconds shutdownGrace{150};

UsageHistory loadHistory(const SettingsStore& settings) {
    const std::optional<nlohmann::json> stored = settings.value(historyKey);
    return stored ? UsageHistory::fromJSON(*stored) : UsageHistory{};
}

}  // namespace

// One service's automatic-refresh loop. Stopping it also stops the refresh it is running
// (each of its refreshes links its own stop to this one).
struct AppModel::RefreshLoop {
    std::stop_source stop;
    std::unique_ptr<RefreshClock::Alarm> alarm;
};

AppModel::AppModel(std::optional<std::vector<ProviderSnapshot>> previewSnapshots,
                   SettingsStore& settings, ProviderTable providers,
                   std::shared_ptr<RefreshClock> clock, AccountStores stores, QObject* parent)
    : QObject(parent),
      isPreview_(previewSnapshots.has_value()),
      providers_(std::move(providers)),
      settings_(settings),
      clock_(clock ? std::move(clock) : std::make_shared<SystemRefreshClock>()),
      stores_(std::move(stores)),
      gitHubToken_(stores_.gitHubKeyring),
      browserSignIns_(stores_.browsers),
      tasks_(this, shutdownGrace) {
    if (!stores_.clearBrowserProfile) {
        stores_.clearBrowserProfile = [](ProviderID id, std::function<void()> cleared) {
            SessionAuthWindow::clearProfile(id, {}, [cleared = std::move(cleared)](bool) {
                if (cleared) cleared();
            });
        };
    }
    if (stores_.findSignIns) {
        findSignIns_ = stores_.findSignIns;
    } else if (!isPreview_) {
        findSignIns_ = SignInDiscovery::finder(
            cookies(), gitHubToken_.reader(),
            std::make_shared<ToolSignIns>(stores_.tools ? stores_.tools() : ToolEnvironment::current()));
    }
    theme_ = ThemeStore::load(settings_);
    if (!isPreview_) history_ = loadHistory(settings_);
    usage_ = std::make_unique<UsageStore>(settings_, [this](const UsageHistory& merged) {
        // The points other processes added since, and their clearings.
        UsageHistory next = history_;
        next.merge(merged);
        next.prune(now());
        if (next == history_) return;
        history_ = std::move(next);
        emit historyChanged();
    }, [this] {
        // What localStateProblems() says changed: every status line that shows it.
        for (const ProviderID id : allProviderIDs) emit statusChanged(id);
    });

    for (const ProviderID id : allProviderIDs) {
        ProviderStatus status;
        if (isPreview_) {
            const auto found = std::find_if(previewSnapshots->begin(), previewSnapshots->end(),
                                             [id](const ProviderSnapshot& s) { return s.provider == id; });
            if (found != previewSnapshots->end()) status.snapshot = *found;
        } else {
            status.snapshot = SnapshotCache::load(settings_, id);
            // The cached figures still say which sign-in read them, until a refresh answers.
            if (status.snapshot) status.source = SnapshotCache::loadSource(settings_, id);
        }
        statuses_[id] = std::move(status);
    }
}

AppModel::~AppModel() {
    for (auto& [id, loop] : refreshTasks_) {
        loop->stop.request_stop();
        loop->alarm.reset();
    }
    refreshTasks_.clear();
    // tasks_, destroyed first of the members, drops every result still to come, stops the
    // running refreshes and waits a moment for them.
}

// --- state ---

void AppModel::setSelectedTab(ProviderID id) {
    if (selectedTab_ == id) return;
    selectedTab_ = id;
    emit selectedTabChanged(id);
}

void AppModel::setTheme(AppTheme theme) {
    // Saved on every assignment, changed or not; a preview renders themes without
    // touching the user's choice.
    if (!isPreview_) ThemeStore::save(settings_, theme);
    if (theme_ == theme) return;
    theme_ = theme;
    emit themeChanged(theme);
}

void AppModel::setPresentSignIn(SignInPresenter presenter) {
    presentSignIn_ = std::move(presenter);
    emit presentSignInChanged();
}

// --- refreshing ---

double AppModel::baseInterval(ProviderID id) {
    return traits(id).baseRefreshSeconds;
}

double AppModel::autoRefreshPause(ProviderID id, int failures) {
    const double base = baseInterval(id);
    if (failures <= 0) return base;
    return std::min(base * std::ldexp(1.0, std::min(failures, 6)), 900.0);
}

void AppModel::start(std::function<void()> done) {
    refreshEach([this, done = std::move(done)] {
        // Only services that are connected now get a loop; the others wait for Connect.
        // One with no sign-in at all costs nothing to look at again (a few stat calls),
        // so it is watched too: a tool signed in later is picked up without a restart.
        for (const ProviderID id : allProviderIDs) {
            if (statuses_.at(id).snapshot || statuses_.at(id).notSetUp) scheduleAutoRefresh(id);
        }
        if (done) done();
    });
}

void AppModel::refreshAll(std::function<void()> done) { refreshEach(std::move(done)); }

void AppModel::refreshEach(std::function<void()> allDone) {
    auto remaining = std::make_shared<std::size_t>(allProviderIDs.size());
    auto finished = std::make_shared<std::function<void()>>(std::move(allDone));
    for (const ProviderID id : allProviderIDs) {
        refresh(id, [remaining, finished] {
            if (--*remaining == 0 && *finished) (*finished)();
        });
    }
}

void AppModel::refresh(ProviderID id, std::function<void()> done) {
    startRefresh(id, std::nullopt, std::move(done));
}

void AppModel::startRefresh(ProviderID id, std::optional<std::stop_token> parentStop,
                            std::function<void()> done, bool followBrowser) {
    const auto adapter = providers_.find(id);
    if (adapter == providers_.end() || !adapter->second) {
        if (done) done();
        return;
    }

    ProviderStatus& status = statuses_.at(id);
    if (!status.isLoading) {
        status.isLoading = true;
        emit statusChanged(id);
    }

    // Only a session imported from a browser profile is followed; a preview has none.
    std::optional<BrowserFollow::Check> follow;
    if (followBrowser && !isPreview_ && traits(id).signIn == SignInKind::webSession) {
        follow = BrowserFollow::Check{cookies().identitiesFile(), browserSignIns_.home(),
                                      browserSignIns_.keySourceMaker(), followTried_[id]};
    }
    // Handed on to the refresh that follows when the browser's session is taken over.
    auto pendingDone = std::make_shared<std::function<void()>>(std::move(done));
    const int epoch = disconnects(id);

    runInBackground(
        id, parentStop,
        [this, id, provider = adapter->second, find = findSignIns_, pinned = pinnedSource(id),
         follow = std::move(follow), pendingDone, parentStop, epoch,
         stored = &cookies(), at = std::int64_t(now().timeIntervalSince1970())](
            std::stop_token stop) -> std::function<void()> {
            std::optional<BrowserFollow::Look> look;
            if (follow) look = BrowserFollow::look(id, *follow, *stored, at);
            if (look && look->renewed) {
                // Stored on the main thread, as every change of the cookie store is; the
                // refresh then runs again with it.
                return [this, id, look = std::move(*look), pendingDone, parentStop, epoch] {
                    takeFollowedSession(id, look, epoch);
                    startRefresh(id, parentStop, std::exchange(*pendingDone, {}), false);
                };
            }
            std::optional<std::string> tried;
            if (look) tried = look->stamp;

            FetchOutcome outcome;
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
                applyOutcome(id, std::move(outcome));
            };
        },
        [pendingDone] {
            if (*pendingDone) (*pendingDone)();
        });
}

void AppModel::takeFollowedSession(ProviderID id, const BrowserFollow::Look& look, int epoch) {
    if (disconnects(id) != epoch || !look.renewed) return;
    // The user may have replaced the import (another import, a sign-in window) meanwhile:
    // that source is theirs now, and is not overwritten.
    if (BrowserIdentityStore(cookies().identitiesFile()).followed(id) != look.followed) return;
    // Exactly as an import: cookies and identity together, or neither. One that cannot be
    // stored leaves the stored session, which the refresh then uses; not read again until
    // the database changes once more.
    const auto outcome =
        BrowserSessions::importInto(*look.renewed, {id}, cookies(), std::int64_t(now().timeIntervalSince1970()));
    if (!outcome.front().stored) followTried_[id] = look.stamp;
}

void AppModel::applyOutcome(ProviderID id, FetchOutcome outcome) {
    ProviderStatus& status = statuses_.at(id);
    const Date at = now();

    if (outcome.notSetUp) {
        // Nothing to read the service with: it only invites the user to connect. Figures
        // kept from a sign-in that is gone belong to nobody now.
        ProviderStatus invitation;
        invitation.notSetUp = true;
        status = std::move(invitation);
        failureCounts_[id] = 0;
        SnapshotCache::remove(settings_, id);
        emit statusChanged(id);
        return;
    }

    if (outcome.snapshot) {
        ProviderStatus fresh;
        fresh.snapshot = std::move(outcome.snapshot);
        fresh.lastAttempt = at;
        fresh.source = std::move(outcome.source);
        fresh.sources = std::move(outcome.sources);
        status = std::move(fresh);
        failureCounts_[id] = 0;
        usage_->saveSnapshot(id, *status.snapshot, status.source);
        history_.record(*status.snapshot, at);
        saveHistory();
        emit statusChanged(id);
        emit historyChanged();
        return;
    }

    std::string text;
    std::string detail;
    bool isAuth = false;
    try {
        std::rethrow_exception(outcome.error);
    } catch (const CancellationError&) {
        // No outcome at all: the snapshot, error text, attempt time and back-off stay.
        status.isLoading = false;
        emit statusChanged(id);
        return;
    } catch (const ProviderError& error) {
        text = error.errorDescription();
        detail = error.detail();
        isAuth = error.isAuthRequired();
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
        text = "An unknown error occurred.";
    }

    const bool fromStoredSession = !outcome.source || outcome.source->kind == SignInSourceKind::storedSession;
    if (isAuth && fromStoredSession && traits(id).signIn == SignInKind::webSession && !isPreview_ &&
        cookies().isUnreadable()) {
        // The request went out without the session because cookies.txt could not be read,
        // not because the session ended: the figures stay, and the reason is the file.
        text = cookies().problem().value_or(text);
        detail.clear();
        isAuth = false;
    }

    status.isLoading = false;
    status.notSetUp = false;
    status.source = std::move(outcome.source);
    status.sources = std::move(outcome.sources);
    status.signInProblem.reset();
    // Error texts may quote a service (its message, a date string it sent).
    status.error = ServiceText::message(text);
    status.errorDetail = detail.empty() ? std::nullopt : std::optional(ServiceText::message(detail));
    status.errorIsAuth = isAuth;
    status.lastAttempt = at;
    ++failureCounts_[id];
    if (isAuth) {
        // The credential is gone: nothing of this account stays on screen or in the cache.
        // The history stays; only a disconnect clears it.
        status.snapshot.reset();
        usage_->removeSnapshot(id);
    }
    emit statusChanged(id);
}

void AppModel::scheduleAutoRefresh(ProviderID id) {
    stopAutoRefresh(id);
    auto loop = std::make_shared<RefreshLoop>();
    refreshTasks_[id] = loop;
    continueLoop(id, loop);
}

void AppModel::stopAutoRefresh(ProviderID id) {
    const auto found = refreshTasks_.find(id);
    if (found == refreshTasks_.end()) return;
    found->second->stop.request_stop();
    found->second->alarm.reset();
    refreshTasks_.erase(found);
}

void AppModel::continueLoop(ProviderID id, const std::shared_ptr<RefreshLoop>& loop) {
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

void AppModel::runInBackground(std::optional<ProviderID> provider,
                               std::optional<std::stop_token> parentStop, BackgroundWork work,
                               std::function<void()> finish) {
    const BackgroundTasks::ID workID =
        tasks_.start([this, work = std::move(work)](BackgroundTasks::ID id, std::stop_token stop) {
            // The model is used only inside the delivered call, which runs only while it exists.
            return [this, id, apply = work(stop)] { finishWork(id, apply); };
        });

    RunningWork& record = running_[workID];
    record.provider = provider;
    record.finish = std::move(finish);
    if (parentStop) {
        record.parentLink.emplace(*parentStop,
                                  [source = tasks_.stopSource(workID)]() mutable { source.request_stop(); });
    }
}

void AppModel::finishWork(BackgroundTasks::ID id, const std::function<void()>& apply) {
    auto node = running_.extract(id);
    if (node.empty()) return;
    RunningWork& work = node.mapped();
    work.parentLink.reset();
    if (!work.discarded && apply) apply();
    if (work.finish) work.finish();
}

// --- account actions ---

void AppModel::connect(ProviderID id) {
    if (traits(id).signIn != SignInKind::webSession) return;
    if (!presentSignIn_) return;

    // The shell may call the completion after the model is gone, or from another thread:
    // the relay delivers it to the main thread only while the model exists.
    const int epoch = disconnects(id);
    presentSignIn_(id, [this, post = tasks_.poster(), id, epoch](std::optional<std::string> failure) {
        post([this, id, epoch, failure = std::move(failure)] {
            if (disconnects(id) != epoch) return;
            if (failure) {
                ProviderStatus& status = statuses_.at(id);
                status.error = "The sign-in window could not open: " + *failure + ".";
                status.errorIsAuth = false;
                status.errorDetail.reset();
                emit statusChanged(id);
                return;
            }
            refresh(id, [this, id, epoch] {
                if (disconnects(id) == epoch) scheduleAutoRefresh(id);
            });
        });
    });
}

void AppModel::disconnect(ProviderID id, std::function<void()> done) {
    ++disconnects_[id];
    stopAutoRefresh(id);
    // A refresh already under way would otherwise bring the account's figures (and its
    // cached copy) back after they were forgotten.
    for (auto& [workID, work] : running_) {
        if (work.provider == id) {
            work.discarded = true;
            tasks_.requestStop(workID);
        }
    }

    if (traits(id).signIn == SignInKind::token) {
        // The model owns the token owner, so its answer arrives only while the model exists.
        gitHubToken_.remove([this, id, done = std::move(done)] {
            clearStatus(id);
            if (done) done();
        });
        return;
    }

    const auto clearCookies = [this, id] {
        try {
            cookies().clearSession(id);
        } catch (const std::exception&) {
            // The status is cleared whatever the cookie store did.
        }
    };
    clearCookies();
    clearStatus(id);
    // The browser profile is the jar itself; cookies.txt is only its mirror. An open
    // sign-in window may have copied its session once more before it ended, so the
    // mirror is cleared again afterwards.
    stores_.clearBrowserProfile(id, [self = QPointer<AppModel>(this), clearCookies, done = std::move(done)] {
        if (!self) return;
        clearCookies();
        if (done) done();
    });
}

void AppModel::saveGitHubToken(std::string token) {
    // The refresh must happen even when the card that took the token is gone by then (the
    // user switched services right after pressing Return): the model runs it.
    // A disconnect meanwhile removes the token after this save (the keyring writes run in
    // order) and leaves nothing to refresh.
    const int epoch = disconnects(GitHubToken::provider);
    gitHubToken_.save(std::move(token), [this, epoch] {
        if (disconnects(GitHubToken::provider) != epoch) return;
        refresh(GitHubToken::provider, [this, epoch] {
            if (disconnects(GitHubToken::provider) == epoch) scheduleAutoRefresh(GitHubToken::provider);
        });
    });
}

void AppModel::watchCookieFile(std::function<bool(ProviderID)> isSigningIn) {
    cookieFileWatch_ = std::make_unique<CookieFileWatch>(cookies());
    sessionRefreshes_ = std::make_unique<SessionRefreshThrottle>(clock_, [this](ProviderID id) {
        // A session that arrived starts the service's loop; one that went ends in an
        // authentication error, which keeps no figures.
        refresh(id, [this, id] {
            if (statuses_.at(id).snapshot) scheduleAutoRefresh(id);
        });
    });
    QObject::connect(cookieFileWatch_.get(), &CookieFileWatch::sessionsChanged, this,
                     [this, isSigningIn = std::move(isSigningIn)](const std::vector<ProviderID>& changed) {
                         for (const ProviderID id : changed) {
                             if (isSigningIn && isSigningIn(id)) continue;
                             sessionRefreshes_->changed(id);
                         }
                     });
}

void AppModel::useBrowserSignIn(ProviderID id, const BrowserProfile& profile) {
    const std::string label = BrowserSessions::label(profile);
    const auto problem = [this, id](std::string text) {
        statuses_.at(id).signInProblem = std::move(text);
        emit statusChanged(id);
    };
    const int epoch = disconnects(id);
    browserSignIns_.read(
        profile,
        [this, id, label, problem, epoch](const BrowserSessions::Source& source) {
            if (disconnects(id) != epoch) return;
            const auto outcome = BrowserSessions::importInto(source, {id}, cookies(),
                                                             std::int64_t(now().timeIntervalSince1970()));
            if (outcome.front().stored) {
                refresh(id, [this, id, epoch] {
                    if (disconnects(id) == epoch) scheduleAutoRefresh(id);
                });
            } else if (outcome.front().found.hasSession) {
                problem("The sign-in from " + label + " could not be stored.");
            } else {
                problem(label + " is no longer signed in to " + std::string(displayName(id)) + ".");
            }
        },
        [this, id, epoch, label, problem](const std::string& reason) {
            if (disconnects(id) == epoch) problem("Could not use the sign-in from " + label + ": " + reason);
        });
}

int AppModel::disconnects(ProviderID id) const {
    const auto found = disconnects_.find(id);
    return found == disconnects_.end() ? 0 : found->second;
}

void AppModel::clearStatus(ProviderID id) {
    statuses_[id] = ProviderStatus{};
    failureCounts_[id] = 0;
    usage_->removeSnapshot(id);
    history_.clear(id, now());
    saveHistory();
    emit statusChanged(id);
    emit historyChanged();
}

// --- texts ---

std::string AppModel::statusText(ProviderID id) const { return tallyglass::statusText(statuses_, id); }

std::string AppModel::compactSummary() const { return tallyglass::compactSummary(statuses_, now()); }

std::string AppModel::toolTip() const { return tallyglass::toolTip(statuses_, now()); }

// --- sign-ins ---

std::optional<SignInSourceKind> AppModel::pinnedSource(ProviderID id) const {
    return SignInPins::pinned(settings_, id);
}

void AppModel::setPinnedSource(ProviderID id, std::optional<SignInSourceKind> kind) {
    if (isPreview_) return;
    SignInPins::pin(settings_, id, kind);
    const int epoch = disconnects(id);
    refresh(id, [this, id, epoch] {
        if (disconnects(id) == epoch && statuses_.at(id).snapshot) scheduleAutoRefresh(id);
    });
}

// --- helpers ---

void AppModel::saveHistory() {
    // Written on a worker, merged with the stored copy there; the merged history comes
    // back to this model (see the constructor).
    history_.prune(now());
    usage_->saveHistory(history_, now());
}

bool AppModel::flushSaves() { return usage_->flush(); }

bool AppModel::savesFoundLockHeld() const { return usage_->lockWasHeld(); }

std::optional<std::string> AppModel::saveProblem() const { return usage_->problem(); }

std::vector<std::string> AppModel::localStateProblems() const {
    std::vector<std::string> problems;
    if (isPreview_) return problems;
    std::optional<std::string> settingsProblem = settings_.problem();
    if (settingsProblem) problems.push_back(*settingsProblem);
    if (const auto& problem = usage_->problem(); problem && problem != settingsProblem) problems.push_back(*problem);
    if (std::optional<std::string> problem = cookies().problem()) problems.push_back(std::move(*problem));
    return problems;
}

std::vector<std::string> AppModel::localStateNotes() const {
    std::vector<std::string> notes = localStateProblems();
    if (isPreview_) return notes;
    std::optional<std::string> keptAs = settings_.setAsideNotice();
    if (keptAs && std::find(notes.begin(), notes.end(), *keptAs) == notes.end()) notes.push_back(std::move(*keptAs));
    return notes;
}

CookieStore& AppModel::cookies() const {
    return *stores_.cookies;
}

Date AppModel::now() const { return clock_->now(); }

}  // namespace tallyglass
