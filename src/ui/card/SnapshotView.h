#pragma once

#include <QUrl>
#include <QWidget>

#include "model/ProviderSnapshot.h"
#include "model/UsageHistory.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class QVBoxLayout;

namespace tallyglass {

class ChipFlow;
class QuotaCard;
class UsageAccountFooter;
class UsageDetailsView;
class PanelText;

// One snapshot of a service: a quota card per window (the short windows first), the
// feature chips and notes, the detail tables and the account footer.
//
// A new snapshot of the same service updates the view in place: the quota cards are kept
// by window label and receive the new figures, so gauges and percentages move to them;
// cards of windows that disappeared go, new ones are added in order. The rest is rebuilt
// only when its part of the snapshot changed.
class SnapshotView : public QWidget {
    Q_OBJECT

public:
    using OpenURL = std::function<void(const QUrl&)>;

    SnapshotView(const ProviderSnapshot& snapshot, const UsageHistory& history, OpenURL openURL,
                 QWidget* parent = nullptr);

    const ProviderSnapshot& snapshot() const { return snapshot_; }
    void setSnapshot(const ProviderSnapshot& snapshot);
    // Hands every card its window's series and burn rate.
    void setHistory(const UsageHistory& history);

    // The cards in display order.
    std::vector<QuotaCard*> quotaCards() const { return ordered_; }
    // The "no numeric quota" line; hidden while there are windows.
    const PanelText* noQuotaText() const { return noQuota_; }
    const ChipFlow* chips() const { return chips_; }
    const UsageDetailsView* details() const { return details_; }
    const UsageAccountFooter* footer() const { return footer_; }

    static constexpr const char* noQuotaMessage = "This account exposes no numeric quota.";

private:
    void applyWindows();
    void rebuildChips();
    void rebuildDetails();
    void rebuildFooter();

    ProviderSnapshot snapshot_;
    UsageHistory history_;
    OpenURL openURL_;

    QVBoxLayout* stack_;
    QVBoxLayout* cardStack_;
    std::map<std::string, QuotaCard*> cards_;  // by window identity
    std::vector<QuotaCard*> ordered_;
    PanelText* noQuota_;
    QWidget* chipsBox_;
    ChipFlow* chips_ = nullptr;
    UsageDetailsView* details_ = nullptr;
    UsageAccountFooter* footer_ = nullptr;
};

}  // namespace tallyglass
