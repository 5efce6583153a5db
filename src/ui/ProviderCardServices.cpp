#include "ui/ProviderCardServices.h"

#include "auth/KeychainStore.h"

#include <QDesktopServices>

namespace tallyglass {

ProviderCardServices ProviderCardServices::system() {
    return {
        .readSecret = [](const std::string& key) { return KeychainStore::read(key); },
        .saveSecret = [](const std::string& key, const std::string& value) { KeychainStore::save(key, value); },
        .openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); },
    };
}

}  // namespace tallyglass
