#include "app/account/AccountActions.h"

#include "app/refresh/RefreshScheduler.h"
#include "app/refresh/SessionRefreshThrottle.h"
#include "app/signin/BrowserSignIns.h"
#include "app/signin/CookieFileWatch.h"
#include "app/signin/GitHubToken.h"
#include "app/signin/SignInPins.h"
#include "app/store/UsageStore.h"
#include "auth/CookieStore.h"
#include "model/ProviderTraits.h"

#include <QObject>

#include <utility>

namespace tallyglass {

AccountActions::AccountActions(Parts parts, StatusHooks status)
    : parts_(std::move(parts)), status_(std::move(status)) {}

AccountActions::~AccountActions() = default;

void AccountActions::connect(ProviderID id) {
    if (traits(id).signIn != SignInKind::webSession) return;
    if (!presentSignIn_) return;

    // The shell may call the completion after the model is gone, or from another thread:
    // the relay delivers it to the main thread only while the scheduler exists.
    RefreshScheduler& scheduler = parts_.scheduler;
    const RefreshScheduler::Generation generation = scheduler.generation(id);
    presentSignIn_(id, [this, post = scheduler.poster(), id, generation](std::optional<std::string> failure) {
        post([this, id, generation, failure = std::move(failure)] {
            if (!parts_.scheduler.isCurrent(id, generation)) return;
            if (failure) {
                status_.edit(id, [&](ProviderStatus& status) {
                    status.error = "The sign-in window could not open: " + *failure + ".";
                    status.errorIsAuth = false;
                    status.errorDetail.reset();
                });
                return;
            }
            parts_.scheduler.refreshThenLoop(id);
        });
    });
}

void AccountActions::disconnect(ProviderID id, std::function<void()> done) {
    parts_.scheduler.forget(id);

    if (traits(id).signIn == SignInKind::token) {
        // The model owns the token owner, so its answer arrives only while the model exists.
        parts_.gitHubToken.remove([this, id, done = std::move(done)] {
            status_.clear(id);
            if (done) done();
        });
        return;
    }

    const auto clearCookies = [&cookies = parts_.cookies, id] {
        try {
            cookies.clearSession(id);
        } catch (const std::exception&) {
            // The status is cleared whatever the cookie store did.
        }
    };
    clearCookies();
    status_.clear(id);
    // The browser profile is the jar itself; cookies.txt is only its mirror. An open
    // sign-in window may have copied its session once more before it ended, so the
    // mirror is cleared again afterwards. The clearing (on the main thread) may answer
    // after the model is gone, which it then no longer tells.
    parts_.clearBrowserProfile(id, [alive = std::weak_ptr<int>(lifetime_), clearCookies, done = std::move(done)] {
        if (alive.expired()) return;
        clearCookies();
        if (done) done();
    });
}

void AccountActions::saveGitHubToken(std::string token) {
    // The refresh must happen even when the card that took the token is gone by then (the
    // user switched services right after pressing Return): the model runs it.
    // A disconnect meanwhile removes the token after this save (the keyring writes run in
    // order) and leaves nothing to refresh.
    RefreshScheduler& scheduler = parts_.scheduler;
    parts_.gitHubToken.save(std::move(token), scheduler.whileCurrent(GitHubToken::provider, [&scheduler] {
        scheduler.refreshThenLoop(GitHubToken::provider);
    }));
}

void AccountActions::watchCookieFile(std::function<bool(ProviderID)> isSigningIn) {
    cookieFileWatch_ = std::make_unique<CookieFileWatch>(parts_.cookies);
    sessionRefreshes_ = std::make_unique<SessionRefreshThrottle>(parts_.clock, [this](ProviderID id) {
        // A session that arrived starts the service's loop; one that went ends in an
        // authentication error, which keeps no figures, and the loop watches for the next.
        parts_.scheduler.refreshThenLoop(id);
    });
    QObject::connect(cookieFileWatch_.get(), &CookieFileWatch::sessionsChanged, cookieFileWatch_.get(),
                     [this, isSigningIn = std::move(isSigningIn)](const std::vector<ProviderID>& changed) {
                         for (const ProviderID id : changed) {
                             if (isSigningIn && isSigningIn(id)) continue;
                             sessionRefreshes_->changed(id);
                         }
                     });
}

void AccountActions::useBrowserSignIn(ProviderID id, const BrowserProfile& profile) {
    const std::string label = BrowserSessions::label(profile);
    RefreshScheduler& scheduler = parts_.scheduler;
    const RefreshScheduler::Generation generation = scheduler.generation(id);
    parts_.browserSignIns.read(
        profile,
        [this, id, label, generation](const BrowserSessions::Source& source) {
            if (!parts_.scheduler.isCurrent(id, generation)) return;
            const auto outcome = BrowserSessions::importInto(source, {id}, parts_.cookies,
                                                             std::int64_t(parts_.clock->now().timeIntervalSince1970()));
            if (outcome.front().stored) {
                parts_.scheduler.refreshThenLoop(id);
            } else if (outcome.front().found.hasSession) {
                signInProblem(id, "The sign-in from " + label + " could not be stored.");
            } else {
                signInProblem(id, label + " is no longer signed in to " + std::string(displayName(id)) + ".");
            }
        },
        [this, id, generation, label](const std::string& reason) {
            if (parts_.scheduler.isCurrent(id, generation)) {
                signInProblem(id, "Could not use the sign-in from " + label + ": " + reason);
            }
        });
}

void AccountActions::signInProblem(ProviderID id, std::string text) {
    status_.edit(id, [&](ProviderStatus& status) { status.signInProblem = std::move(text); });
}

std::optional<SignInSourceKind> AccountActions::pinnedSource(ProviderID id) const {
    return SignInPins::pinned(parts_.settings, id);
}

void AccountActions::setPinnedSource(ProviderID id, std::optional<SignInSourceKind> kind) {
    if (parts_.isPreview) return;
    // Shown at once, written on a worker: another process holding the settings delays
    // the save, never the panel.
    parts_.usage.change(std::string(SignInPins::key), SignInPins::change(id, kind));
    parts_.scheduler.refreshThenLoop(id);
}

}  // namespace tallyglass
