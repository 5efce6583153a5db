#pragma once

#include "model/SessionAuthSite.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QProcess;

namespace tallyglass {

class CookieStore;

// Runs once a sign-in window has closed: no failure when it showed, else why it could
// not open, in words for the user.
using SignInCompletion = std::function<void(std::optional<std::string> failure)>;

// How a SessionAuthWindow reaches the helper; tests replace it.
// (Outside the class: GCC cannot use a nested struct's member initialisers in a default
// argument of the enclosing class, GCC bug 88165.)
struct SessionAuthWindowOptions {
    // The helper executable; empty: tallyglass-signin next to this program.
    QString helperPath{};
    // The pause between the helper's exit and the callback.
    std::chrono::milliseconds closeDelay{1500};
};

// One service's sign-in window, as the tray program sees it. The browser itself runs in
// the helper executable tallyglass-signin (the tray never loads the web engine), which
// mirrors the browser's cookies into cookies.txt and exits when its window closes. This
// object starts that helper, asks a running one to raise its window, and turns the
// helper's exit into the close sequence: wait, re-read cookies.txt, run the callback.
// A helper that cannot start or ends abnormally is a failure the callback is told about.
// An open() during the close sequence (or while the profile is being cleared) is kept
// and carried out once that has finished.
//
// Main thread only. Kept alive and reused by SignInWindows; one helper at a time.
class SessionAuthWindow : public QObject {
    Q_OBJECT

public:
    using Site = SessionAuthSite;

    using Options = SessionAuthWindowOptions;

    // `cookies` is the store re-read after the helper exits (the tray's own); it outlives
    // this window.
    SessionAuthWindow(Site site, CookieStore& cookies, Options options = {}, QObject* parent = nullptr);
    ~SessionAuthWindow() override;

    SessionAuthWindow(const SessionAuthWindow&) = delete;
    SessionAuthWindow& operator=(const SessionAuthWindow&) = delete;

    const Site& site() const { return site_; }
    // True from open() until the close sequence has run.
    bool isOpen() const { return helper_ != nullptr; }
    bool isClosing() const { return isClosing_; }
    // True while forget() waits for the helper or clears the profile.
    bool isForgetting() const { return forgetting_; }

    // Shows the window: starts the helper, or, while one runs, asks it to raise its window
    // (the callback given first stays; this one is dropped). During the close sequence or
    // a forget() the call is kept (the first one) and carried out when they end.
    void open(SignInCompletion onClose = {});

    // The service is being disconnected: an open window is closed without its session
    // being copied back, its callback and any kept open() are dropped, and once the helper
    // has gone the service's cookies are deleted from its browser profile; then `done`.
    void forget(std::function<void()> done = {});

    // tallyglass-signin next to this program.
    static QString defaultHelperPath();
    // Runs `helper --clear <service>` without waiting: the helper deletes the service's
    // session cookies from its browser profile. `done` (optional) runs on the main thread
    // with whether the helper succeeded.
    static void clearProfile(ProviderID provider, QString helperPath = {},
                             std::function<void(bool succeeded)> done = {});

signals:
    // After the callback, when the object is ready for the next open().
    void closed();

private:
    // The helper is gone (exit, crash or failure to start): start the close sequence,
    // once however often this is reached. `failure`: why the window never showed or died.
    void helperEnded(std::optional<std::string> failure);
    void finishClose();
    void clearForgottenProfile();
    void openKept();
    std::string helperCommand() const;
    static std::string startFailure(const QProcess& process);

    const Site site_;
    CookieStore& cookies_;
    const Options options_;
    QProcess* helper_ = nullptr;
    SignInCompletion onClose_;
    std::optional<std::string> failure_;
    std::optional<SignInCompletion> kept_;
    std::vector<std::function<void()>> forgotten_;
    bool isClosing_ = false;
    bool forgetting_ = false;
};

}  // namespace tallyglass
