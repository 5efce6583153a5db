/*
 * Opens http and https links. It either runs xdg-open through HelperProcess, which reports the
 * exit status, or falls back to QDesktopServices, whose false return is the only failure it sees.
 * sandboxed() checks for a Flatpak marker file or the SNAP variable.
 */
#include "ui/controls/LinkOpener.h"

#include "app/base/HelperProcess.h"
#include "ui/UiLog.h"

#include <QDesktopServices>
#include <QFile>
#include <QStandardPaths>

#include <utility>

namespace tallyglass {
namespace {

bool sandboxed() { return QFile::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP"); }

}  // namespace

void LinkOpener::open(const QUrl& url, const QObject* context, std::function<void()> failed, const QString& opener) {
    // This wrapper lets every failure path call it even when `failed` is empty.
    const auto fail = [&failed] {
        if (failed) failed();
    };
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        qCWarning(uiLog, "not a web address, not opened: %s", qUtf8Printable(url.toDisplayString()));
        fail();
        return;
    }
    // An explicit opener wins. Inside a sandbox, the empty string routes to QDesktopServices.
    // Otherwise xdg-open is looked up on PATH, which gives an empty string when it is absent.
    const QString program = !opener.isEmpty() ? opener
                            : sandboxed()     ? QString()
                                              : QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        if (!QDesktopServices::openUrl(url)) fail();
        return;
    }

    // The address is one argument. xdg-open says on stderr why it could not open anything;
    // that belongs in our output, and HelperProcess forwards it.
    HelperProcess::start(
        program, {QString::fromUtf8(url.toEncoded())},
        [failed = std::move(failed)](bool succeeded) {
            // The callback owns `failed` by move, since the `fail` lambda refers to a parameter
            // that is gone once open returns.
            if (!succeeded && failed) failed();
        },
        context);
}

}  // namespace tallyglass
