#include "app/signin/SignInWindows.h"

namespace tallyglass {

SignInWindows::SignInWindows(CookieStore& cookies, SessionAuthWindow::Options options)
    : cookies_(cookies), options_(std::move(options)) {}

SessionAuthWindow* SignInWindows::windowFor(ProviderID provider) {
    auto& window = windows_[provider];
    if (!window) {
        const auto site = SessionAuthWindow::Site::forProvider(provider);
        if (!site) {
            windows_.erase(provider);
            return nullptr;
        }
        window = std::make_unique<SessionAuthWindow>(*site, cookies_, options_);
    }
    return window.get();
}

void SignInWindows::present(ProviderID provider, SignInCompletion completion) {
    if (SessionAuthWindow* window = windowFor(provider)) window->open(std::move(completion));
}

void SignInWindows::forget(ProviderID provider, std::function<void()> done) {
    if (SessionAuthWindow* window = windowFor(provider)) {
        window->forget(std::move(done));
    } else if (done) {
        done();
    }
}

void SignInWindows::clearProfile(ProviderID provider, std::function<void(bool)> done) const {
    if (!SessionAuthWindow::Site::forProvider(provider)) return;
    SessionAuthWindow::clearProfile(provider, options_.helperPath, std::move(done));
}

std::function<void(ProviderID, SignInCompletion)> SignInWindows::presenter() {
    return [this](ProviderID provider, SignInCompletion completion) { present(provider, std::move(completion)); };
}

SessionAuthWindow* SignInWindows::window(ProviderID provider) const {
    const auto found = windows_.find(provider);
    return found == windows_.end() ? nullptr : found->second.get();
}

}  // namespace tallyglass
