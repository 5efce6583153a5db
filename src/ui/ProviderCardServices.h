#pragma once

#include <QUrl>

#include <functional>
#include <string>

namespace tallyglass {

// What the provider card reaches outside the app model: the keyring item of the GitHub
// token and the browser. The program uses the real ones (system()); tests put in fakes.
//
// readSecret and saveSecret are called on worker threads (both block on D-Bus), so they
// must be safe to call from any thread and must not touch widgets.
struct ProviderCardServices {
    // Returns the stored text; throws when there is none or it cannot be read.
    std::function<std::string(const std::string& key)> readSecret;
    std::function<void(const std::string& key, const std::string& value)> saveSecret;
    // Opens a web address in the user's browser (main thread).
    std::function<void(const QUrl& url)> openURL;

    // KeychainStore::read/save and QDesktopServices::openUrl.
    static ProviderCardServices system();
};

}  // namespace tallyglass
