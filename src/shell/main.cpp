#include "app/AppLog.h"
#include "app/CommandLine.h"
#include "shell/SingleInstance.h"
#include "shell/TallyglassApp.h"
#include "tools/PreviewRenderer.h"

#include <iostream>
#include <optional>

int main(int argc, char** argv) {
    tallyglass::routeRawCaptureLog();
    // A preview run comes first: it must choose Qt's platform before anything creates
    // an application object.
    if (const std::optional<int> status = tallyglass::PreviewRenderer::runIfRequested(argc, argv)) return *status;

    tallyglass::CommandLineSeams seams;
    seams.trayIsRunning = [] { return tallyglass::SingleInstance::isRunning(); };
    return tallyglass::runCommandLine(argc, argv, std::cout, std::cerr, &tallyglass::TallyglassApp::run, seams);
}
