#include "app/CommandLine.h"
#include "app/shell/TallyglassApp.h"
#include "tools/PreviewRenderer.h"

#include <iostream>

int main(int argc, char** argv) {
    // A preview run comes first: it must choose Qt's platform before anything creates
    // an application object.
    if (tallyglass::PreviewRenderer::runIfRequested(argc, argv)) return 0;

    tallyglass::CommandLineSeams seams;
    seams.runTray = &tallyglass::TallyglassApp::run;
    return tallyglass::runCommandLine(argc, argv, std::cout, std::cerr, seams);
}
