#include "app/AppModel.h"

#include "app/refresh/SystemRefreshClock.h"
#include "app/store/SnapshotCache.h"
#include "app/store/ThemeStore.h"
#include "app/store/UsageStore.h"
#include "auth/CookieStore.h"
#include "auth/tools/ToolSignIns.h"
#include "model/CancellationError.h"
#include "model/ProviderError.h"
#include "model/ProviderTraits.h"
#include "model/ServiceText.h"
#include "model/StatusSummary.h"

#include <algorithm>
#include <utility>

namespace tallyglass {
namespace {

constexpr std::string_view historyKey = "usage.history.v1";

UsageHistory loadHistory(const SettingsStore& settings) {
    const std::optional<nlohmann::json> stored = settings.value(historyKey);
    return stored ? UsageHistory::fromJSON(*stored) : UsageHistory{};
}

AppAccountStores withDefaults(AppAccountStores stores) {
    if (!stores.clearBrowserProfile) {
        stores.clearBrowserProfile = [](ProviderID id, std::function<void()> cleared) {
            SessionAuthWindow::clearProfile(id, {}, [cleared = std::move(cleared)](bool) {
                if (cleared) cleared();
            });
        };
    }
    return stores;
}

}  // namespace

AppModel::AppModel(std::optional<std::vector<ProviderSnapshot>> previewSnapshots, SettingsStore& settings,
                   CookieStore& cookies, ProviderTable providers, std::shared_ptr<RefreshClock> clock,
                   AccountStores accountStores, QObject* parent)
    : QObject(parent),
      isPreview_(previewSnapshots.has_value()),
      providers_(std::move(providers)),
      settings_(settings),
      cookies_(cookies),
      clock_(clock ? std::move(clock) : std::make_shared<SystemRefreshClock>()),
      usage_(std::make_unique<UsageStore>(
          settings_,
          [this](const UsageHistory& merged) {
              // The points other processes added since, and their clearings.
              UsageHistory next = history_;
              next.merge(merged);
              next.prune(now());
              if (next == history_) return;
              history_ = std::move(next);
              emit historyChanged();
          },
          [this] {
              // What localStateProblems() says changed: every status line that shows it.
              for (const ProviderID id : allProviderIDs) emit statusChanged(id);
          })),
      // A preview renders themes without touching the user's choice.
      panel_(ThemeStore::load(settings_),
             isPreview_ ? PanelState::SaveTheme{} : PanelState::SaveTheme([usage = usage_.get()](AppTheme theme) {
                 usage->saveValue(std::string(ThemeStore::key), ThemeStore::storedForm(theme));
             })),
      gitHubToken_(accountStores.gitHubKeyring),
      browserSignIns_(accountStores.browsers),
      findSignIns_(accountStores.findSignIns || isPreview_
                       ? accountStores.findSignIns
                       : SignInDiscovery::finder(
                             cookies_, gitHubToken_.reader(),
                             std::make_shared<ToolSignIns>(accountStores.tools ? accountStores.tools()
                                                                               : ToolEnvironment::current()))),
      scheduler_(this,
                 {.providers = providers_,
                  .findSignIns = findSignIns_,
                  .pinned = [this](ProviderID id) { return pinnedSource(id); },
                  .cookies = cookies_,
                  .browsers = browserSignIns_,
                  .followBrowsers = !isPreview_},
                 clock_,
                 {.started =
                      [this](ProviderID id) {
                          ProviderStatus& status = statuses_.at(id);
                          if (status.isLoading) return;
                          status.isLoading = true;
                          emit statusChanged(id);
                      },
                  .apply = [this](ProviderID id, FetchOutcome outcome) { applyOutcome(id, std::move(outcome)); }}),
      actions_({.scheduler = scheduler_,
                .gitHubToken = gitHubToken_,
                .browserSignIns = browserSignIns_,
                .cookies = cookies_,
                .settings = settings_,
                .usage = *usage_,
                .clock = clock_,
                .clearBrowserProfile = withDefaults(accountStores).clearBrowserProfile,
                .isPreview = isPreview_},
               {.edit =
                    [this](ProviderID id, const std::function<void(ProviderStatus&)>& change) {
                        change(statuses_.at(id));
                        emit statusChanged(id);
                    },
                .clear = [this](ProviderID id) { clearStatus(id); }}) {
    if (!isPreview_) history_ = loadHistory(settings_);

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

AppModel::~AppModel() = default;

// --- state ---

void AppModel::setSelectedTab(ProviderID id) {
    if (panel_.setSelectedTab(id)) emit selectedTabChanged(id);
}

void AppModel::setTheme(AppTheme theme) {
    if (panel_.setTheme(theme)) emit themeChanged(theme);
}

void AppModel::setPresentSignIn(SignInPresenter presenter) {
    actions_.setPresentSignIn(std::move(presenter));
    emit presentSignInChanged();
}

// --- refreshing ---

void AppModel::start(std::function<void()> done) {
    scheduler_.refreshEach([this, done = std::move(done)] {
        // Every service keeps a loop whatever its first outcome: a failure (the network not
        // up yet at login, a 500) backs off and tries again, a refused sign-in keeps
        // watching its sources, and one with no sign-in at all costs nothing to look at
        // again (a few stat calls), so a tool signed in later is picked up without a restart.
        for (const ProviderID id : allProviderIDs) {
            if (providers_.contains(id)) scheduler_.scheduleAutoRefresh(id);
        }
        if (done) done();
    });
}

void AppModel::refreshAll(std::function<void()> done) { scheduler_.refreshEach(std::move(done)); }

void AppModel::refresh(ProviderID id, std::function<void()> done) { scheduler_.refresh(id, std::move(done)); }

void AppModel::scheduleAutoRefresh(ProviderID id) { scheduler_.scheduleAutoRefresh(id); }

void AppModel::networkAvailable() { scheduler_.networkAvailable(); }

// --- account actions ---

void AppModel::connect(ProviderID id) { actions_.connect(id); }

void AppModel::disconnect(ProviderID id, std::function<void()> done) { actions_.disconnect(id, std::move(done)); }

void AppModel::saveGitHubToken(std::string token) { actions_.saveGitHubToken(std::move(token)); }

void AppModel::watchCookieFile(std::function<bool(ProviderID)> isSigningIn) {
    actions_.watchCookieFile(std::move(isSigningIn));
}

void AppModel::useBrowserSignIn(ProviderID id, const BrowserProfile& profile) {
    actions_.useBrowserSignIn(id, profile);
}

// --- sign-ins ---

std::optional<SignInSourceKind> AppModel::pinnedSource(ProviderID id) const { return actions_.pinnedSource(id); }

void AppModel::setPinnedSource(ProviderID id, std::optional<SignInSourceKind> kind) {
    actions_.setPinnedSource(id, kind);
}

// --- outcomes ---

void AppModel::applyOutcome(ProviderID id, FetchOutcome outcome) {
    ProviderStatus& status = statuses_.at(id);
    const Date at = now();

    if (outcome.notSetUp) {
        // Nothing to read the service with: it only invites the user to connect. Figures
        // kept from a sign-in that is gone belong to nobody now.
        ProviderStatus invitation;
        invitation.notSetUp = true;
        status = std::move(invitation);
        usage_->removeSnapshot(id);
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
        text = oneShot_ ? error.finalDescription() : error.errorDescription();
        detail = error.detail();
        isAuth = error.isAuthRequired();
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
        text = "An unknown error occurred.";
    }

    const bool fromStoredSession = !outcome.source || outcome.source->kind == SignInSourceKind::storedSession;
    if (isAuth && fromStoredSession && traits(id).signIn == SignInKind::webSession && !isPreview_ &&
        cookies_.isUnreadable()) {
        // The request went out without the session because cookies.txt could not be read,
        // not because the session ended: the figures stay, and the reason is the file.
        text = cookies_.problem().value_or(text);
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
    if (isAuth) {
        // The credential is gone: nothing of this account stays on screen or in the cache.
        // The history stays; only a disconnect clears it.
        status.snapshot.reset();
        usage_->removeSnapshot(id);
    }
    emit statusChanged(id);
}

void AppModel::clearStatus(ProviderID id) {
    statuses_[id] = ProviderStatus{};
    scheduler_.resetFailures(id);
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
    if (std::optional<std::string> problem = cookies_.problem()) problems.push_back(std::move(*problem));
    return problems;
}

std::vector<std::string> AppModel::localStateNotes() const {
    std::vector<std::string> notes = localStateProblems();
    if (isPreview_) return notes;
    std::optional<std::string> keptAs = settings_.setAsideNotice();
    if (keptAs && std::find(notes.begin(), notes.end(), *keptAs) == notes.end()) notes.push_back(std::move(*keptAs));
    return notes;
}

Date AppModel::now() const { return clock_->now(); }

}  // namespace tallyglass
