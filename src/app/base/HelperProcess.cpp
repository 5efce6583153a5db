#include "app/base/HelperProcess.h"

#include "app/AppLog.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>
#include <utility>

namespace tallyglass {

void HelperProcess::start(const QString& program, const QStringList& arguments, std::function<void(bool)> done,
                          const QObject* context, const QString& what) {
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);

    // Both signals can come for one failure; report once.
    auto report = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto once = [report](bool succeeded) {
        if (auto callback = std::exchange(*report, nullptr)) callback(succeeded);
    };
    const QObject* receiver = context ? context : process;
    QObject::connect(process, &QProcess::finished, receiver, [once](int code, QProcess::ExitStatus status) {
        once(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, receiver, [once, process, what](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        const QString name = what.isEmpty() ? process->program() : what + QLatin1Char(' ') + process->program();
        qCWarning(appLog, "cannot start %s: %s", qUtf8Printable(name), qUtf8Printable(process->errorString()));
        once(false);
    });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) process->deleteLater();
    });
    process->start();
}

}  // namespace tallyglass
