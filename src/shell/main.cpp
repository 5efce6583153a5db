#include "app/AppLog.h"
#include "app/cli/CommandLine.h"
#include "shell/SingleInstance.h"
#include "shell/TallyglassApp.h"
#include "tools/PreviewRenderer.h"

#include <glib.h>

#include <iostream>
#include <optional>

int main(int argc, char** argv) {
    // GLib's default writer puts debug and info messages on standard output, so with
    // G_MESSAGES_DEBUG set libsecret's lines would land inside --json output. Every log
    // line belongs on standard error.
    g_log_writer_default_set_use_stderr(TRUE);
    tallyglass::routeRawCaptureLog();
    // A preview run comes first: it must choose Qt's platform before anything creates
    // an application object.
    if (const std::optional<int> status = tallyglass::PreviewRenderer::runIfRequested(argc, argv)) return *status;

    tallyglass::CommandLineSeams seams;
    seams.trayIsRunning = [] { return tallyglass::SingleInstance::isRunning(); };
    return tallyglass::runCommandLine(argc, argv, std::cout, std::cerr, &tallyglass::TallyglassApp::run, seams);
}
