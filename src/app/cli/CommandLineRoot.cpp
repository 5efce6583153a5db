/*
 * Makes the parts a command-line run needs, each on first request and at most once, taking a seam
 * when a test set it. The seams are held by reference and must outlive the root.
 */
#include "app/cli/CommandLineRoot.h"

#include "auth/CookieStore.h"
#include "net/HTTPSession.h"

namespace tallyglass {

CommandLineRoot::CommandLineRoot(const CommandLineSeams& seams) : seams_(seams) {}

CommandLineRoot::~CommandLineRoot() = default;

CookieStore& CommandLineRoot::cookies() {
    if (seams_.cookies != nullptr) return *seams_.cookies;
    // The own store is made only when no seam gives one, then kept for later calls.
    if (!ownCookies_) ownCookies_ = std::make_unique<CookieStore>(CookieStore::defaultCookiesFile(), nullptr);
    return *ownCookies_;
}

const ProviderTable& CommandLineRoot::providers() {
    if (!providers_) {
        const std::chrono::milliseconds allowed = seams_.refreshDeadline.value_or(refreshDeadline);
        auto session = std::make_shared<HTTPSession>(std::chrono::steady_clock::now() + allowed);
        providers_ =
            seams_.makeProviders ? seams_.makeProviders(std::move(session)) : makeProviderTable(std::move(session));
        // Calls cookies(), so a providers() call also loads the store.
        connectSessionClearing(cookies(), *providers_);
    }
    return *providers_;
}

GitHubToken::Keyring CommandLineRoot::keyring() { return GitHubToken::Keyring::secretService(); }

}  // namespace tallyglass
