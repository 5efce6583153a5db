#pragma once

#include "app/SessionAuthWindow.h"
#include "model/ProviderID.h"

#include <functional>
#include <map>
#include <memory>

namespace tallyglass {

// The shell's sign-in windows: one SessionAuthWindow per web-session service, created on
// first use and reused. Install it into the model with
//     model.setPresentSignIn(windows.presenter());
// and give the model's disconnect the profile clearing through
//     AppAccountStores::clearBrowserProfile = [&](ProviderID id) { windows.clearProfile(id); };
// (left empty, the model runs the same helper itself). Main thread only.
class SignInWindows {
public:
    explicit SignInWindows(SessionAuthWindow::Options options = {});

    // Opens (or raises) the service's window; `completion` runs once it has closed.
    // Copilot has no window: nothing happens and `completion` is dropped.
    void present(ProviderID provider, std::function<void()> completion);
    // Deletes the service's cookies from its browser profile, in the background.
    void clearProfile(ProviderID provider, std::function<void(bool succeeded)> done = {}) const;

    // present() as the model's SignInPresenter; valid while this object lives.
    std::function<void(ProviderID, std::function<void()>)> presenter();

    // The window object of a service, if one was created.
    SessionAuthWindow* window(ProviderID provider) const;

private:
    SessionAuthWindow::Options options_;
    std::map<ProviderID, std::unique_ptr<SessionAuthWindow>> windows_;
};

}  // namespace tallyglass
