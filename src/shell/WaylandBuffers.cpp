#include "shell/WaylandBuffers.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QString>
#include <QtGlobal>

#include <cstring>

namespace tallyglass {
namespace {

constexpr const char* variable = "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION";
// No plugin has this name, so Qt loads none and draws into shared memory.
constexpr const char* noIntegration = "none";

bool chosenHere = false;
QtMessageHandler passOn = nullptr;

void withoutIntegrationWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The complaint that follows from the choice above (Qt names the integration it could
    // not load, then lists those it has); everything else is passed on.
    const bool expected = type == QtWarningMsg && context.category != nullptr &&
                          std::strcmp(context.category, "qt.qpa.wayland") == 0 &&
                          (message.startsWith(QLatin1String("Failed to load client buffer integration")) ||
                           message.startsWith(QLatin1String("Available client buffer integrations")));
    if (expected) return;
    if (passOn != nullptr) passOn(type, context, message);
}

}  // namespace

void WaylandBuffers::chooseBeforeStart() {
    // Set at all, even empty, is the user's choice.
    if (qEnvironmentVariableIsSet(variable)) return;
    qputenv(variable, QByteArray(noIntegration));
    chosenHere = true;
    passOn = qInstallMessageHandler(&withoutIntegrationWarning);
}

void WaylandBuffers::restoreEnvironment() {
    if (!chosenHere) return;
    chosenHere = false;
    // Qt 6.4's wayland platform reads the variable only when the integration is first
    // asked for (as the first window is shown, which may be long after start). Asking
    // whether GL can run on threads makes it choose now. Not on other platforms: xcb
    // would load its GLX integration to answer.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        (void)QOpenGLContext::supportsThreadedOpenGL();
    }
    qunsetenv(variable);
}

}  // namespace tallyglass
