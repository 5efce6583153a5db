#pragma once

#include "app/notify/NotificationMemory.h"
#include "app/notify/UsageNotification.h"
#include "app/store/SettingsStore.h"
#include "model/ProviderID.h"

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace tallyglass {

class AppModel;

// Watches the app model's statuses and hands each warning that is due (see
// NotificationRules) to `deliver`, once, as the status changes. Keeps what was sent and
// the user's on/off switch in the settings (saved through the model's UsageStore, off the
// UI thread). Only the tray program makes one: the
// command-line modes never notify.
class UsageNotifier : public QObject {
    Q_OBJECT

public:
    using Deliver = std::function<void(const UsageNotification& notification)>;

    // The switch: absent or unreadable means on.
    static constexpr std::string_view enabledKey = "app.notifications";

    // `settings`: where the switch and the memory are read from, once (the model's).
    UsageNotifier(AppModel& model, const SettingsStore& settings, Deliver deliver, QObject* parent = nullptr);

    bool isEnabled() const { return enabled_; }
    // Saved at once (in the background). While off, nothing is judged or remembered: switched back on, the
    // next change of a status warns about what holds then.
    void setEnabled(bool enabled);

    // Gathers the warnings that come due from now on instead of delivering them, until
    // release(): the program's start, when the cached figures and the first refreshes of
    // every service arrive within seconds. Released, they go out as one notification of
    // normal urgency (NotificationRules::gathered), not a stack of bubbles that each
    // demand to be dismissed.
    void hold();
    void release();

private:
    void check(ProviderID id);

    AppModel& model_;
    Deliver deliver_;
    bool enabled_ = true;
    bool holding_ = false;
    std::vector<UsageNotification> held_;
    NotificationMemory memory_;
    // Whether the service had figures at its previous change: a sign-in that expires
    // takes them away.
    std::map<ProviderID, bool> hadSnapshot_;
    // When each service was last said to be signed out.
    std::map<ProviderID, std::optional<Date>> signedOutAt_;
};

}  // namespace tallyglass
