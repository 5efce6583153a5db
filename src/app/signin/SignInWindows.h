#pragma once

#include "app/signin/SessionAuthWindow.h"
#include "model/ProviderID.h"

#include <functional>
#include <map>
#include <memory>

namespace tallyglass {

// The shell's sign-in windows: one SessionAuthWindow per web-session service, created on
// first use and reused. Install it into the model with
//     model.setPresentSignIn(windows.presenter());
// and give the model's disconnect the window ending and profile clearing through
//     AppAccountStores::clearBrowserProfile = [&](ProviderID id, auto done) { windows.forget(id, done); };
// (left empty, the model runs the same helper itself). Main thread only.
class SignInWindows {
public:
    // `cookies`: the store each window re-reads after its helper exits; it outlives these
    // windows.
    explicit SignInWindows(CookieStore& cookies, SessionAuthWindow::Options options = {});

    // Opens (or raises) the service's window; `completion` runs once it has closed.
    // Copilot has no window: nothing happens and `completion` is dropped.
    void present(ProviderID provider, SignInCompletion completion);
    // Ends the service's window without copying its session back, then deletes the
    // service's cookies from its browser profile; `done` after that (at once for Copilot).
    void forget(ProviderID provider, std::function<void()> done = {});
    // Deletes the service's cookies from its browser profile, in the background.
    void clearProfile(ProviderID provider, std::function<void(bool succeeded)> done = {}) const;

    // present() as the model's SignInPresenter; valid while this object lives.
    std::function<void(ProviderID, SignInCompletion)> presenter();

    // The window object of a service, if one was created.
    SessionAuthWindow* window(ProviderID provider) const;

private:
    // Made on first use; null for a service without a window.
    SessionAuthWindow* windowFor(ProviderID provider);

    CookieStore& cookies_;
    SessionAuthWindow::Options options_;
    std::map<ProviderID, std::unique_ptr<SessionAuthWindow>> windows_;
};

}  // namespace tallyglass
