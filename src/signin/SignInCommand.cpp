/*
 * Runs the sign-in helper: parses the arguments into a web-session service and a mode, then either
 * deletes that service's session cookies from the profile's cookie database or opens the sign-in
 * window and runs the event loop until the session finishes. Lines on standard input raise, close
 * or discard the window meanwhile.
 */
#include "signin/SignInCommand.h"

#include "auth/ProfileCookieDatabase.h"
#include "model/ProviderTraits.h"
#include "signin/SignInLog.h"
#include "signin/SignInPaths.h"
#include "signin/SignInSession.h"
#include "signin/StdinCommands.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>

#include <unistd.h>

namespace tallyglass {
namespace {

constexpr const char* usage =
    "usage: tallyglass-signin <service>\n"
    "       tallyglass-signin --clear <service>\n"
    "where <service> is one of: ";

std::optional<ProviderID> webSessionService(const std::string& name) {
    const auto provider = providerIDFromRawValue(name);
    // An unknown name and a service whose sign-in is not a web session both give no value.
    if (!provider || traits(*provider).signIn != SignInKind::webSession) return std::nullopt;
    return provider;
}

int clearProfile(ProviderID provider) {
    const SignInPaths paths = SignInPaths::forProvider(provider);
    // Only a failed clearing is an error; a count of 0, nothing deleted, still returns 0.
    if (!ProfileCookieDatabase::clearSession(paths.cookieDatabase(), provider)) {
        qCWarning(signInLog, "cannot remove the %s session from the browser's cookie database %s",
                  std::string(rawValue(provider)).c_str(), paths.cookieDatabase().c_str());
        return 1;
    }
    return 0;
}

int showWindow(ProviderID provider, char* programName) {
    // The web engine refuses to run as root inside its sandbox.
    if (::geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        qCWarning(signInLog, "running as root, so the browser runs without its sandbox");
    }
    // Set before the QApplication is constructed, as the web engine requires for sharing GL
    // contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Only the program name: the web engine reads browser switches from the arguments.
    int argc = 1;
    // Both live until exec() returns within this function, as QApplication requires of its argc
    // and argv; the array ends in a null pointer like a real argument vector.
    char* argv[] = {programName, nullptr};
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tallyglass-signin"));

    SignInSession session(provider, SignInPaths::forProvider(provider));
    StdinCommands commands;
    // Any other line is ignored.
    QObject::connect(&commands, &StdinCommands::command, &session, [&session](const QString& line) {
        if (line == QLatin1String("raise")) session.bringToFront();
        if (line == QLatin1String("close")) session.close();
        if (line == QLatin1String("discard")) session.discard();
    });
    // Queued, so quit reaches the application through its event loop rather than inside the
    // session's own signal.
    QObject::connect(&session, &SignInSession::finished, &application, &QCoreApplication::quit, Qt::QueuedConnection);
    session.start();
    return QApplication::exec();
}

}  // namespace

std::optional<SignInRequest> parseSignInArguments(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1) {
        if (const auto provider = webSessionService(arguments[0])) return SignInRequest{*provider, false};
    }
    if (arguments.size() == 2 && arguments[0] == "--clear") {
        if (const auto provider = webSessionService(arguments[1])) return SignInRequest{*provider, true};
    }
    return std::nullopt;
}

int runSignInCommand(int argc, char** argv) {
    // Skips the program name: with argc 0 the list is empty, with argc 3 it holds argv[1] and
    // argv[2].
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const auto request = parseSignInArguments(arguments);
    if (!request) {
        std::cerr << usage << providerRawValueList(", ", SignInKind::webSession) << '\n';
        return 2;
    }
    if (request->clear) return clearProfile(request->provider);
    return showWindow(request->provider, argv[0]);
}

}  // namespace tallyglass
