#include "app/SessionAuthWindow.h"

#include "app/AppLog.h"
#include "auth/BrowserIdentityStore.h"
#include "auth/CookieStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <memory>

namespace tallyglass {
namespace {

QString resolvedHelper(const QString& helperPath) {
    return helperPath.isEmpty() ? SessionAuthWindow::defaultHelperPath() : helperPath;
}

QString serviceArgument(ProviderID provider) {
    return QString::fromUtf8(rawValue(provider).data(), qsizetype(rawValue(provider).size()));
}

}  // namespace

SessionAuthWindow::SessionAuthWindow(Site site, Options options, QObject* parent)
    : QObject(parent), site_(std::move(site)), options_(std::move(options)) {}

SessionAuthWindow::~SessionAuthWindow() {
    if (helper_ && helper_->state() != QProcess::NotRunning) {
        // The tray is quitting while the window is open: ask the helper to close it the
        // normal way (final cookie sync, the browser's own store written) rather than let
        // QProcess kill it and lose the last cookies.
        helper_->disconnect(this);
        helper_->write("close\n");
        helper_->waitForFinished(5000);
    }
}

QString SessionAuthWindow::defaultHelperPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tallyglass-signin");
}

void SessionAuthWindow::open(std::function<void()> refreshOnClose) {
    if (helper_) {
        // The window exists (or is being closed): bring it forward; the first callback stays.
        // (A helper still starting gets the line too: its stdin pipe exists already.)
        if (!isClosing_ && helper_->state() != QProcess::NotRunning) helper_->write("raise\n");
        return;
    }

    helper_ = new QProcess(this);
    // The helper's diagnostics belong in this program's output; its stdin stays ours.
    helper_->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(helper_, &QProcess::finished, this, [this] { helperEnded(); });
    connect(helper_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            qCWarning(appLog, "cannot start the sign-in helper %s: %s", qUtf8Printable(helper_->program()),
                      qUtf8Printable(helper_->errorString()));
        }
        // A crash is also reported by finished(); the close sequence runs once anyway.
        if (error == QProcess::FailedToStart || error == QProcess::Crashed) helperEnded();
    });
    refreshHandler_ = std::move(refreshOnClose);
    helper_->start(resolvedHelper(options_.helperPath), {serviceArgument(site_.provider)});
}

void SessionAuthWindow::helperEnded() {
    if (isClosing_ || !helper_) return;
    isClosing_ = true;
    auto callback = std::exchange(refreshHandler_, nullptr);
    QTimer::singleShot(options_.closeDelay, this,
                       [this, callback = std::move(callback)]() mutable { finishClose(std::move(callback)); });
}

void SessionAuthWindow::finishClose(std::function<void()> callback) {
    // The helper wrote its last cookies to cookies.txt as its window closed (or earlier,
    // if it crashed); take whatever the file holds now.
    CookieStore& cookies = options_.cookies ? *options_.cookies : CookieStore::shared();
    const auto sessionIn = [&cookies, provider = site_.provider] {
        std::vector<Cookie> session;
        for (const Cookie& cookie : *cookies.sharedCookies()) {
            if (CookieStore::belongsToSession(cookie, provider)) session.push_back(cookie);
        }
        return session;
    };
    const std::vector<Cookie> before = sessionIn();
    cookies.reload();
    // A session that came from this window belongs to the window's browser, not to the
    // user's browser an earlier one was imported from.
    if (sessionIn() != before) BrowserIdentityStore(cookies.identitiesFile()).clear(site_.provider);
    if (callback) callback();
    if (helper_) {
        helper_->disconnect(this);
        helper_->deleteLater();
        helper_ = nullptr;
    }
    isClosing_ = false;
    emit closed();
}

void SessionAuthWindow::clearProfile(ProviderID provider, QString helperPath,
                                     std::function<void(bool)> done) {
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Both signals can come for one failure; report once.
    auto report = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto finish = [process, report](bool succeeded) {
        if (auto callback = std::exchange(*report, nullptr)) callback(succeeded);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process,
                     [finish](int code, QProcess::ExitStatus status) {
                         finish(status == QProcess::NormalExit && code == 0);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        qCWarning(appLog, "cannot start the sign-in helper %s: %s", qUtf8Printable(process->program()),
                  qUtf8Printable(process->errorString()));
        finish(false);
    });
    process->start(resolvedHelper(helperPath), {QStringLiteral("--clear"), serviceArgument(provider)});
}

}  // namespace tallyglass
