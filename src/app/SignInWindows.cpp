#include "app/SignInWindows.h"

namespace tallyglass {

SignInWindows::SignInWindows(SessionAuthWindow::Options options) : options_(std::move(options)) {}

void SignInWindows::present(ProviderID provider, std::function<void()> completion) {
    auto& window = windows_[provider];
    if (!window) {
        const auto site = SessionAuthWindow::Site::forProvider(provider);
        if (!site) {
            windows_.erase(provider);
            return;
        }
        window = std::make_unique<SessionAuthWindow>(*site, options_);
    }
    window->open(std::move(completion));
}

void SignInWindows::clearProfile(ProviderID provider, std::function<void(bool)> done) const {
    if (!SessionAuthWindow::Site::forProvider(provider)) return;
    SessionAuthWindow::clearProfile(provider, options_.helperPath, std::move(done));
}

std::function<void(ProviderID, std::function<void()>)> SignInWindows::presenter() {
    return [this](ProviderID provider, std::function<void()> completion) {
        present(provider, std::move(completion));
    };
}

SessionAuthWindow* SignInWindows::window(ProviderID provider) const {
    const auto found = windows_.find(provider);
    return found == windows_.end() ? nullptr : found->second.get();
}

}  // namespace tallyglass
