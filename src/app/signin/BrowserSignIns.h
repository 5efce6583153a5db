#pragma once

#include "app/base/BackgroundTasks.h"
#include "app/signin/BrowserSessions.h"

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tallyglass {

// The panel's side of signing in with the user's own browser: which browser profiles
// hold a session of each web service ("Use sign-in from Firefox (default-esr)"), and
// taking one over. Reading browser databases and the keyring is slow and may block on
// D-Bus, so the scan and the read of an import run off the UI thread; the import itself
// (a write of cookies.txt) runs on it, like every other change of the cookie store.
class BrowserSignIns : public QObject {
    Q_OBJECT

public:
    struct Environment {
        // Where browser profiles are looked for; none: the user's home folder.
        std::optional<std::filesystem::path> home;
        // The Chromium family's key source; empty: the Secret Service. Called on workers.
        std::function<std::unique_ptr<ChromiumKeySource>()> makeKeySource;
    };

    explicit BrowserSignIns(Environment environment = {}, QObject* parent = nullptr);
    ~BrowserSignIns() override;

    // The profiles of the last scan that hold a session of `provider`.
    std::vector<BrowserProfile> offers(ProviderID provider) const;
    bool isScanning() const { return scanning_; }
    // Where profiles are looked for, and the maker of the Chromium family's key source
    // (callable on workers): what reading a profile again needs.
    const std::filesystem::path& home() const { return *environment_.home; }
    const std::function<std::unique_ptr<ChromiumKeySource>()>& keySourceMaker() const {
        return environment_.makeKeySource;
    }

    // Scans again unless a scan ran within the last half minute (or one is running).
    void scanIfStale();

    // Reads the profile and, back on this thread, hands its cookies to `apply` (which
    // stores them); `failed` gets a one-line reason instead when it cannot be read.
    void read(const BrowserProfile& profile, std::function<void(const BrowserSessions::Source&)> apply,
              std::function<void(const std::string& reason)> failed);

signals:
    void offersChanged();

private:
    Environment environment_;
    std::map<ProviderID, std::vector<BrowserProfile>> offers_;
    std::optional<std::chrono::steady_clock::time_point> lastScan_;
    bool scanning_ = false;
    // Last, so it is destroyed first; no grace at exit for a keyring that hangs.
    BackgroundTasks tasks_{this, std::chrono::milliseconds(0)};
};

}  // namespace tallyglass
