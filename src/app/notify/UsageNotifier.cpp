#include "app/notify/UsageNotifier.h"

#include "app/AppModel.h"
#include "app/notify/NotificationRules.h"
#include "app/store/UsageStore.h"

#include <utility>

namespace tallyglass {

UsageNotifier::UsageNotifier(AppModel& model, const SettingsStore& settings, Deliver deliver, QObject* parent)
    : QObject(parent), model_(model), deliver_(std::move(deliver)) {
    const auto stored = settings.value(enabledKey);
    enabled_ = !(stored && stored->is_boolean() && !stored->get<bool>());
    memory_ = NotificationMemory::load(settings);
    // A cached snapshot counts as an earlier success: a launch whose first refresh finds
    // the sign-in expired says so.
    for (const auto& [id, status] : model_.statuses()) hadSnapshot_[id] = status.snapshot.has_value();
    connect(&model_, &AppModel::statusChanged, this, &UsageNotifier::check);
}

void UsageNotifier::setEnabled(bool enabled) {
    enabled_ = enabled;
    model_.usageStore().saveValue(std::string(enabledKey), enabled);
}

void UsageNotifier::check(ProviderID id) {
    const ProviderStatus& status = model_.status(id);
    const bool hadSnapshot = std::exchange(hadSnapshot_[id], status.snapshot.has_value());
    if (!enabled_) return;

    std::vector<UsageNotification> due;
    if (status.snapshot) {
        const NotificationMemory before = memory_;
        due = NotificationRules::forSnapshot(*status.snapshot, model_.history(), model_.now(), memory_);
        if (memory_ != before) {
            model_.usageStore().saveValue(std::string(NotificationMemory::settingsKey), memory_.storedForm());
        }
    } else if (auto signedOut =
                   NotificationRules::forSignOut(id, hadSnapshot, status, model_.now(), signedOutAt_[id])) {
        due.push_back(std::move(*signedOut));
    }
    for (UsageNotification& notification : due) {
        if (holding_) {
            // A later warning about the same window or service says it better.
            std::erase_if(held_, [&](const UsageNotification& held) { return held.key == notification.key; });
            held_.push_back(std::move(notification));
        } else {
            deliver_(notification);
        }
    }
}

void UsageNotifier::hold() { holding_ = true; }

void UsageNotifier::release() {
    holding_ = false;
    if (auto gathered = NotificationRules::gathered(std::exchange(held_, {}))) deliver_(*gathered);
}

}  // namespace tallyglass
