/*
 * Joins an ActivityFeed to an ActivityView for one provider. The feed's summaryChanged pushes each
 * summary into the view and shows the section only while it has content; the model's statusChanged
 * updates the quota window starts through followStatus() and asks the feed to refresh; the
 * parent's Show event, caught by the event filter, also starts a refresh. The section begins
 * hidden, so nothing appears until a non-empty summary arrives.
 */
#include "ui/activity/ActivitySection.h"

#include "activity/ActivitySummary.h"
#include "app/AppModel.h"
#include "app/activity/ActivityFeed.h"
#include "model/ProviderStatus.h"
#include "ui/activity/ActivityView.h"

#include <QEvent>
#include <QVBoxLayout>

namespace tallyglass {

namespace {

// Only these two providers map to a tool; any other makes forProvider() return null.
std::optional<ActivityTool> toolOf(ProviderID id) {
    if (id == ProviderID::claude) return ActivityTool::claude;
    if (id == ProviderID::openai) return ActivityTool::codex;
    return std::nullopt;
}

QString sourceName(ProviderID id) { return id == ProviderID::claude ? "Claude Code" : "the Codex CLI"; }

}  // namespace

ActivitySection* ActivitySection::forProvider(AppModel& model, ProviderID id, QWidget* parent) {
    const auto tool = toolOf(id);
    // No section in a preview model, so no scan runs there.
    if (!tool || model.isPreview()) return nullptr;
    return new ActivitySection(model, id, std::make_unique<ActivityFeed>(*tool), parent);
}

ActivitySection::ActivitySection(AppModel& model, ProviderID id, std::unique_ptr<ActivityFeed> feed, QWidget* parent)
    : QWidget(parent), model_(model), id_(id), feed_(std::move(feed)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new ActivityView(this);
    layout->addWidget(view_);
    // Stays hidden until summaryChanged delivers a summary with content.
    QWidget::setVisible(false);

    connect(feed_.get(), &ActivityFeed::summaryChanged, this, [this] {
        const auto summary = feed_->summary();
        if (summary) view_->setSummary(summary, sourceName(id_));
        // A null summary leaves the view's previous one in place but still hides the section, as
        // an empty one does.
        show(summary && !summary->empty());
    });
    connect(&model_, &AppModel::statusChanged, this, [this](ProviderID changed) {
        if (changed != id_) return;
        followStatus();
        // New figures mean the tool has been at work: read what it wrote (if it is time).
        if (isVisible() || (parentWidget() && parentWidget()->isVisible())) feed_->refresh();
    });
    followStatus();
    if (parent) {
        parent->installEventFilter(this);
        // A parent that is already visible sends no further Show event, so the first scan starts
        // here.
        if (parent->isVisible()) feed_->refresh();
    }
}

ActivitySection::~ActivitySection() = default;

std::optional<std::int64_t> ActivitySection::windowStart(const ProviderSnapshot& snapshot, bool session) {
    for (const auto& window : snapshot.windows) {
        // session true takes the first subcycle window, false the first other one; windows without
        // a reset time are skipped.
        if (!window.resetsAt || (window.kind == WindowKind::subcycle) != session) continue;
        // The start is the reset time less the window's length: a session resetting at 1,000,000 s
        // began at 1,000,000 − 18,000 = 982,000.
        const double length = session ? 5 * 3600.0 : 7 * 86400.0;
        return static_cast<std::int64_t>(window.resetsAt->timeIntervalSince1970() - length);
    }
    return std::nullopt;
}

void ActivitySection::followStatus() {
    const auto& status = model_.status(id_);
    // Without a snapshot both starts are cleared, so the view drops its since-window lines.
    if (!status.snapshot) {
        view_->setWindowStarts(std::nullopt, std::nullopt);
        return;
    }
    view_->setWindowStarts(windowStart(*status.snapshot, true), windowStart(*status.snapshot, false));
}

bool ActivitySection::eventFilter(QObject* watched, QEvent* event) {
    // The event is observed, not consumed: the base result is returned so the parent still handles
    // its Show.
    if (watched == parentWidget() && event->type() == QEvent::Show) feed_->refresh();
    return QWidget::eventFilter(watched, event);
}

void ActivitySection::show(bool any) {
    setVisible(any);
    // The enclosing layout must recompute heights when the section appears or disappears.
    updateGeometry();
}

}  // namespace tallyglass
