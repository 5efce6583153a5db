/*
 * Supplies the production services, with openURL handing addresses to QDesktopServices.
 */
#include "ui/ProviderCardServices.h"

#include <QDesktopServices>

namespace tallyglass {

ProviderCardServices ProviderCardServices::system() {
    return {
        .openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); },
    };
}

}  // namespace tallyglass
