#include "app/shell/TallyglassApp.h"

#include <iostream>

namespace tallyglass {

int TallyglassApp::run(int, char**) {
    std::cerr << "tallyglass: the tray program is not built yet. Use --refresh to fetch your usage\n"
                 "or --status to print the cached figures (see --help).\n";
    return 1;
}

}  // namespace tallyglass
