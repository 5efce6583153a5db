#pragma once

namespace tallyglass {

// The tray program: one app model, the tray icon with the compact summary, the panel
// window, the sign-in windows. Runs until the user quits; returns the exit status.
class TallyglassApp {
public:
    TallyglassApp() = delete;

    static int run(int argc, char** argv);
};

}  // namespace tallyglass
