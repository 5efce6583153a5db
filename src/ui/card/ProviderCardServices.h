#pragma once

#include <QUrl>

class QWidget;

#include <functional>

namespace tallyglass {

// What the provider card reaches outside the app model: the browser. The program uses
// the real one (system()); tests put in a fake. (The keyring is the model's token owner.)
struct ProviderCardServices {
    // Opens a web address in the user's browser (main thread).
    std::function<void(const QUrl& url)> openURL;

    // The user's browser; a link that cannot be opened is reported in the panel `origin`
    // belongs to.
    static ProviderCardServices system(QWidget* origin);
};

}  // namespace tallyglass
