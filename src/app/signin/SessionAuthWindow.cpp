#include "app/signin/SessionAuthWindow.h"

#include "app/AppLog.h"
#include "app/base/HelperProcess.h"
#include "auth/BrowserIdentityStore.h"
#include "auth/CookieStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

namespace tallyglass {
namespace {

QString resolvedHelper(const QString& helperPath) {
    return helperPath.isEmpty() ? SessionAuthWindow::defaultHelperPath() : helperPath;
}

QString serviceArgument(ProviderID provider) {
    return QString::fromUtf8(rawValue(provider).data(), qsizetype(rawValue(provider).size()));
}

// Helpers let go while they end on their own (see the destructor). Their QProcess objects
// are kept on purpose for the rest of the program's life; holding them here says so, to a
// reader and to a leak checker alike.
std::vector<QProcess*>& helpersLeftToEnd() {
    static std::vector<QProcess*>& helpers = *new std::vector<QProcess*>;
    return helpers;
}

}  // namespace

SessionAuthWindow::SessionAuthWindow(Site site, CookieStore& cookies, Options options, QObject* parent)
    : QObject(parent), site_(std::move(site)), cookies_(cookies), options_(std::move(options)) {}

SessionAuthWindow::~SessionAuthWindow() {
    if (helper_ && helper_->state() != QProcess::NotRunning) {
        // The tray is quitting while the window is open: the helper is asked to close the
        // normal way (final cookie sync, the browser's own store written) and left to do
        // that on its own. Waiting for it would hold the quit for seconds, and deleting its
        // QProcess would kill it and lose the last cookies, so the QProcess is let go.
        helper_->disconnect(this);
        helper_->write("close\n");
        helper_->waitForBytesWritten(100);
        helper_->setParent(nullptr);
        helpersLeftToEnd().push_back(std::exchange(helper_, nullptr));
    }
}

QString SessionAuthWindow::defaultHelperPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tallyglass-signin");
}

void SessionAuthWindow::open(SignInCompletion onClose) {
    if (isClosing_ || forgetting_) {
        // The window is on its way out: the user asked for a new one, which comes once the
        // helper and its profile are free again.
        if (!kept_) kept_ = std::move(onClose);
        return;
    }
    if (helper_) {
        // The window exists: bring it forward; the first callback stays. (A helper still
        // starting gets the line too: its stdin pipe exists already.)
        if (helper_->state() != QProcess::NotRunning) helper_->write("raise\n");
        return;
    }

    helper_ = new QProcess(this);
    // The helper's diagnostics belong in this program's output; its stdin stays ours.
    helper_->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(helper_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (status == QProcess::CrashExit) {
            helperEnded("the web engine stopped unexpectedly. Try again, or run \"" + helperCommand() +
                        "\" in a terminal to see why");
        } else if (code != 0) {
            helperEnded("the web engine failed to start (exit status " + std::to_string(code) + "). Run \"" +
                        helperCommand() + "\" in a terminal to see why");
        } else {
            helperEnded(std::nullopt);
        }
    });
    connect(helper_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        qCWarning(appLog, "cannot start the sign-in helper %s: %s", qUtf8Printable(helper_->program()),
                  qUtf8Printable(helper_->errorString()));
        helperEnded(startFailure(*helper_));
    });
    onClose_ = std::move(onClose);
    failure_.reset();
    helper_->start(resolvedHelper(options_.helperPath), {serviceArgument(site_.provider)});
}

std::string SessionAuthWindow::helperCommand() const {
    return "tallyglass-signin " + std::string(rawValue(site_.provider));
}

std::string SessionAuthWindow::startFailure(const QProcess& process) {
    const QFileInfo program(process.program());
    if (!program.exists()) {
        return "the sign-in helper is not installed (" + program.filePath().toStdString() +
               " is missing). Reinstall tallyglass";
    }
    return "the sign-in helper " + program.filePath().toStdString() + " could not be started (" +
           process.errorString().toStdString() + "). Check that it is installed and executable";
}

void SessionAuthWindow::forget(std::function<void()> done) {
    if (done) forgotten_.push_back(std::move(done));
    // Whatever was asked before the disconnect is moot now.
    kept_.reset();
    onClose_ = nullptr;
    if (forgetting_) return;
    forgetting_ = true;
    if (!helper_) {
        clearForgottenProfile();
        return;
    }
    // The helper stops copying at once and closes; the profile is cleared after it exits
    // (the browser must not hold the database meanwhile).
    if (!isClosing_ && helper_->state() != QProcess::NotRunning) helper_->write("discard\n");
}

void SessionAuthWindow::helperEnded(std::optional<std::string> failure) {
    if (isClosing_ || !helper_) return;
    isClosing_ = true;
    failure_ = std::move(failure);
    QTimer::singleShot(options_.closeDelay, this, [this] { finishClose(); });
}

void SessionAuthWindow::finishClose() {
    // The helper wrote its last cookies to cookies.txt as its window closed (or earlier,
    // if it crashed); take whatever the file holds now.
    CookieStore& cookies = cookies_;
    const std::vector<Cookie> before = CookieStore::sessionOf(*cookies.sharedCookies(), site_.provider);
    cookies.reload();
    // A session that came from this window belongs to the window's browser, not to the
    // user's browser an earlier one was imported from.
    if (!forgetting_ && CookieStore::sessionOf(*cookies.sharedCookies(), site_.provider) != before) {
        BrowserIdentityStore(cookies.identitiesFile()).clear(site_.provider);
    }
    if (helper_) {
        helper_->disconnect(this);
        helper_->deleteLater();
        helper_ = nullptr;
    }
    isClosing_ = false;
    const auto callback = std::exchange(onClose_, nullptr);
    const auto failure = std::exchange(failure_, std::nullopt);
    if (callback) callback(failure);
    emit closed();
    if (forgetting_) {
        clearForgottenProfile();
    } else {
        openKept();
    }
}

void SessionAuthWindow::clearForgottenProfile() {
    // The clearing process outlives this object when the program quits meanwhile.
    clearProfile(site_.provider, options_.helperPath, [self = QPointer<SessionAuthWindow>(this)](bool) {
        if (!self) return;
        self->forgetting_ = false;
        for (const auto& done : std::exchange(self->forgotten_, {})) done();
        self->openKept();
    });
}

void SessionAuthWindow::openKept() {
    if (!kept_) return;
    auto onClose = std::move(*kept_);
    kept_.reset();
    open(std::move(onClose));
}

void SessionAuthWindow::clearProfile(ProviderID provider, QString helperPath, std::function<void(bool)> done) {
    HelperProcess::start(resolvedHelper(helperPath), {QStringLiteral("--clear"), serviceArgument(provider)},
                         std::move(done), nullptr, QStringLiteral("the sign-in helper"));
}

}  // namespace tallyglass
