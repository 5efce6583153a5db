#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace tallyglass {

class AppModel;
class MainThreadRelay;

// Stores a pasted GitHub token and then connects Copilot with it: the keyring write runs
// on a worker thread (a blocking D-Bus call), then, back on the main thread, one Copilot
// refresh and after it the automatic-refresh loop.
//
// Owned by the app model, not by the card that started it: the user may switch to another
// service right after pressing Return, and the refresh must still happen. It deletes
// itself once the refresh has been asked for; if the model goes first, nothing more runs.
class GitHubTokenSave : public QObject {
    Q_OBJECT

public:
    using SaveSecret = std::function<void(const std::string& key, const std::string& value)>;

    // Starts the save; the returned object lives until the refresh has been started.
    static GitHubTokenSave* start(AppModel& model, SaveSecret saveSecret, std::string token);

    ~GitHubTokenSave() override;

signals:
    // The keyring write has returned (whether it stored anything is for the next read to tell).
    void stored();

private:
    explicit GitHubTokenSave(AppModel& model);
    void finish();

    AppModel& model_;
    std::shared_ptr<MainThreadRelay> relay_;
};

}  // namespace tallyglass
