#include "ui/GitHubTokenSave.h"

#include "app/AppModel.h"
#include "app/MainThreadRelay.h"
#include "ui/GitHubTokenPresence.h"

#include <thread>
#include <utility>

namespace tallyglass {

GitHubTokenSave::GitHubTokenSave(AppModel& model)
    : QObject(&model), model_(model), relay_(std::make_shared<MainThreadRelay>(this)) {}

GitHubTokenSave::~GitHubTokenSave() { relay_->close(); }

GitHubTokenSave* GitHubTokenSave::start(AppModel& model, SaveSecret saveSecret, std::string token) {
    auto* save = new GitHubTokenSave(model);
    // The worker holds the relay, never the object: it may outlive the model.
    std::thread([self = save, relay = save->relay_, saveSecret = std::move(saveSecret),
                 token = std::move(token)] {
        if (saveSecret) saveSecret(GitHubTokenPresence::key, token);
        relay->post([self] { self->finish(); });
    }).detach();
    return save;
}

void GitHubTokenSave::finish() {
    emit stored();
    // The model runs the completion only while it exists, so it may hold the model itself.
    AppModel* model = &model_;
    model_.refresh(ProviderID::copilot, [model] { model->scheduleAutoRefresh(ProviderID::copilot); });
    deleteLater();
}

}  // namespace tallyglass
