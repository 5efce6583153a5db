#pragma once

// Qt first, for moc (see cmake/Layer.cmake).
#include <QWidget>

#include "model/ProviderID.h"

#include <memory>
#include <optional>

class QVBoxLayout;

namespace tallyglass {

class ActivityFeed;
class ActivityView;
class AppModel;
struct ProviderSnapshot;

// The activity part of a service's card: for Claude (Claude Code's transcripts) and
// ChatGPT (the Codex CLI's rollouts), an ActivityView fed by an ActivityFeed, with the
// start of the snapshot's quota windows. Hidden while there is nothing to show — no logs,
// no use in 30 days, a scan that failed — so a tool that was never used adds nothing and
// says nothing. Scans when shown (and again when the service's figures change, at most
// every half minute), never while the panel is closed.
class ActivitySection : public QWidget {
    Q_OBJECT

public:
    // Null for a service without a tool whose logs carry token counts, and in previews.
    static ActivitySection* forProvider(AppModel& model, ProviderID id, QWidget* parent);

    ActivitySection(AppModel& model, ProviderID id, std::unique_ptr<ActivityFeed> feed, QWidget* parent);
    ~ActivitySection() override;

    ActivityView* view() const { return view_; }
    ActivityFeed* feed() const { return feed_.get(); }

    // The windows' starts: a 5-hour session and a week, from when each resets.
    static std::optional<std::int64_t> windowStart(const ProviderSnapshot& snapshot, bool session);

protected:
    // The card's showing (the panel opened) is what starts a scan.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(bool any);
    void followStatus();

    AppModel& model_;
    ProviderID id_;
    std::unique_ptr<ActivityFeed> feed_;
    ActivityView* view_;
};

}  // namespace tallyglass
