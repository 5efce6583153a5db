#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;

namespace tallyglass {

// Opens a web address in the user's browser and tells when that visibly failed.
// QDesktopServices::openUrl reports only whether it found an opener to start; xdg-open
// started with no working browser behind it fails silently. So where xdg-open is the
// opener, it is run here and its exit status watched. Inside a Flatpak or Snap sandbox,
// or without xdg-open, Qt's own opener (a portal, a desktop's tool) is used and only its
// answer is known.
class LinkOpener {
public:
    LinkOpener() = delete;

    // `failed` runs on the main thread, at most once, while `context` exists. Only web
    // addresses (http, https) are opened; anything else fails. `opener` replaces xdg-open
    // (tests).
    static void open(const QUrl& url, const QObject* context, std::function<void()> failed, const QString& opener = {});
};

}  // namespace tallyglass
