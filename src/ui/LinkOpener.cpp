#include "ui/LinkOpener.h"

#include "ui/UiLog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <utility>

namespace tallyglass {
namespace {

bool sandboxed() { return QFile::exists(QStringLiteral("/.flatpak-info")) || qEnvironmentVariableIsSet("SNAP"); }

}  // namespace

void LinkOpener::open(const QUrl& url, const QObject* context, std::function<void()> failed, const QString& opener) {
    const auto fail = std::make_shared<std::function<void()>>(std::move(failed));
    auto once = [fail] {
        if (auto run = std::exchange(*fail, nullptr)) run();
    };
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        qCWarning(uiLog, "not a web address, not opened: %s", qUtf8Printable(url.toDisplayString()));
        once();
        return;
    }
    const QString program = !opener.isEmpty() ? opener
                            : sandboxed()     ? QString()
                                              : QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        if (!QDesktopServices::openUrl(url)) once();
        return;
    }

    // Owned by the application, not by `context`: a closing panel must not kill the opener
    // (and with it a browser it started in the foreground). The address is one argument,
    // never read by a shell.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments({QString::fromUtf8(url.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    // xdg-open says on stderr why it could not open anything; that belongs in our output.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, context, [once](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0) once();
    });
    QObject::connect(process, &QProcess::errorOccurred, context, [once, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        qCWarning(uiLog, "cannot start %s: %s", qUtf8Printable(process->program()),
                  qUtf8Printable(process->errorString()));
        once();
    });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) process->deleteLater();
    });
    process->start();
}

}  // namespace tallyglass
