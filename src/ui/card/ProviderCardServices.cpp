#include "ui/card/ProviderCardServices.h"

#include "ui/controls/LinkNotice.h"

#include <QWidget>

namespace tallyglass {

ProviderCardServices ProviderCardServices::system(QWidget* origin) {
    return {
        // Called only by the card's own controls, so `origin` (the card, perhaps still being
        // constructed now) exists by then.
        .openURL = [origin](const QUrl& url) { LinkNotice::openFrom(origin, url); },
    };
}

}  // namespace tallyglass
