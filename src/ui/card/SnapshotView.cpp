/*
 * Builds one service's snapshot view as a vertical stack: a nested layout of quota cards, the "no
 * numeric quota" line, a box for feature chips and notes, the detail tables and the footer. The
 * constructor lays out the fixed parts and then runs the four build steps. Later, setSnapshot
 * compares the new snapshot with the stored one part by part and reruns only the steps whose part
 * differs. Quota cards live in a map keyed by window identity, so an update hands existing cards
 * new figures instead of recreating them. ordered_ holds the same cards in display order.
 */
#include "ui/card/SnapshotView.h"

#include "ui/card/UsageAccountFooter.h"
#include "ui/card/UsageDetailsView.h"
#include "ui/controls/ChipFlow.h"
#include "ui/controls/PanelText.h"
#include "ui/quota/QuotaCard.h"
#include "ui/theme/Fonts.h"

#include <QVBoxLayout>

#include <utility>

namespace tallyglass {

namespace {

// The windows in display order, each with its identity: the label, made unique should a
// service ever repeat one, so no two windows share a card.
std::vector<std::pair<std::string, const QuotaWindow*>> orderedWindows(const ProviderSnapshot& snapshot) {
    std::vector<std::pair<std::string, const QuotaWindow*>> ordered;
    std::map<std::string, int> seen;
    // Subcycle windows come before cycle windows; within each kind the snapshot's own order is
    // kept.
    for (const WindowKind kind : {WindowKind::subcycle, WindowKind::cycle}) {
        for (const QuotaWindow& window : snapshot.windows) {
            if (window.kind != kind) continue;
            // seen counts earlier windows with the same label. The first keeps the bare label, and
            // later ones get a 0x1f separator and their count. Two windows labelled "Daily" become
            // "Daily" and "Daily" + 0x1f + "1".
            const int n = seen[window.label]++;
            ordered.emplace_back(n == 0 ? window.label : window.label + '\x1f' + std::to_string(n), &window);
        }
    }
    return ordered;
}

// Compares only the fields the footer is built from. The provider picks the dashboard link and the
// time zone rule, so a change elsewhere leaves the footer in place.
bool sameFooter(const ProviderSnapshot& a, const ProviderSnapshot& b) {
    return a.provider == b.provider && a.cycleStart == b.cycleStart && a.cycleEnd == b.cycleEnd &&
           a.accountLabel == b.accountLabel && a.fetchedAt == b.fetchedAt;
}

}  // namespace

SnapshotView::SnapshotView(const ProviderSnapshot& snapshot, const UsageHistory& history, OpenURL openURL,
                           QWidget* parent)
    : QWidget(parent), snapshot_(snapshot), history_(history), openURL_(std::move(openURL)) {
    // Final order in stack_: the card layout, the no-quota box, the chips box, the details view
    // inserted right after the chips box, then the footer appended last.
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(10);

    cardStack_ = new QVBoxLayout;
    cardStack_->setSpacing(10);
    stack_->addLayout(cardStack_);

    // The message sits in its own box so its margins hide together with it; applyWindows toggles
    // this box through noQuota_->parentWidget().
    auto* noQuotaBox = new QWidget(this);
    auto* noQuotaLayout = new QVBoxLayout(noQuotaBox);
    noQuotaLayout->setContentsMargins(0, 6, 0, 6);
    noQuota_ = new PanelText(QString::fromUtf8(noQuotaMessage), Fonts::inter(12), tokenColour(&ThemeTokens::ink, 0.48),
                             noQuotaBox);
    noQuotaLayout->addWidget(noQuota_);
    stack_->addWidget(noQuotaBox);

    chipsBox_ = new QWidget(this);
    auto* chipsLayout = new QVBoxLayout(chipsBox_);
    chipsLayout->setContentsMargins(0, 6, 0, 0);
    stack_->addWidget(chipsBox_);

    // The order matters: rebuildDetails inserts relative to chipsBox_ and rebuildFooter appends,
    // so this sequence leaves the footer at the bottom.
    applyWindows();
    rebuildChips();
    rebuildDetails();
    rebuildFooter();
}

void SnapshotView::setSnapshot(const ProviderSnapshot& snapshot) {
    // An equal snapshot does nothing, so the cards keep whatever they are showing.
    if (snapshot == snapshot_) return;
    // Stores the new snapshot and keeps the old one for the part-by-part comparisons below.
    const ProviderSnapshot previous = std::exchange(snapshot_, snapshot);
    if (snapshot_.windows != previous.windows) applyWindows();
    if (snapshot_.capabilities != previous.capabilities || snapshot_.notes != previous.notes) rebuildChips();
    if (snapshot_.usageDetails != previous.usageDetails) rebuildDetails();
    if (!sameFooter(snapshot_, previous)) rebuildFooter();
    // Parts may have appeared, vanished or changed size, so the view's own size hint is
    // recomputed.
    updateGeometry();
}

void SnapshotView::setHistory(const UsageHistory& history) {
    if (history == history_) return;
    history_ = history;
    // Only cards that already exist need this; cards created later get history_ in applyWindows.
    for (QuotaCard* card : ordered_) card->setHistory(history_);
}

void SnapshotView::applyWindows() {
    std::map<std::string, QuotaCard*> kept;
    std::vector<QuotaCard*> ordered;
    for (const auto& [identity, window] : orderedWindows(snapshot_)) {
        QuotaCard* card = nullptr;
        // A matched card is taken out of cards_, so once the loop ends cards_ holds only cards
        // with no window left.
        if (auto found = cards_.find(identity); found != cards_.end()) {
            card = found->second;
            cards_.erase(found);
            card->setWindow(*window);
        } else {
            card = new QuotaCard(*window, snapshot_.provider, this);
            card->setHistory(history_);
            card->show();  // at once, not on the layout's queued show: the next paint has it
        }
        kept.emplace(identity, card);
        ordered.push_back(card);
    }
    // Deleting a child widget also removes it from the layout.
    for (auto& [identity, gone] : cards_) delete gone;  // windows the service no longer reports
    cards_ = std::move(kept);
    ordered_ = std::move(ordered);
    // Each card is moved to position i in turn, so positions before i are already settled. For a
    // new card removeWidget finds nothing and insertWidget adds it.
    for (int i = 0; i < int(ordered_.size()); ++i) {
        cardStack_->removeWidget(ordered_[i]);
        cardStack_->insertWidget(i, ordered_[i]);
    }
    // The line shows only when the snapshot has no windows at all.
    noQuota_->parentWidget()->setVisible(snapshot_.windows.empty());
}

void SnapshotView::rebuildChips() {
    // Deleting null on the first call does nothing. The chip flow is replaced whole rather than
    // updated.
    delete chips_;
    chips_ = nullptr;
    // With nothing to show the box is hidden, so its 6-point top margin takes no space.
    const bool any = !snapshot_.capabilities.empty() || !snapshot_.notes.empty();
    if (any) {
        chips_ = new ChipFlow(snapshot_.capabilities, snapshot_.notes, chipsBox_);
        chipsBox_->layout()->addWidget(chips_);
        chips_->show();
    }
    chipsBox_->setVisible(any);
}

void SnapshotView::rebuildDetails() {
    delete details_;
    // A view is always made. A missing list becomes an empty one, and UsageDetailsView hides
    // itself when it is empty.
    details_ = new UsageDetailsView(snapshot_.usageDetails.value_or(std::vector<UsageSection>{}), this);
    stack_->insertWidget(stack_->indexOf(chipsBox_) + 1, details_);
    // A new child of a visible widget stays hidden until shown, so an empty details view never
    // appears.
    if (snapshot_.usageDetails && !snapshot_.usageDetails->empty()) details_->show();
}

void SnapshotView::rebuildFooter() {
    delete footer_;
    // The footer reads the snapshot only when it is built, which is why any change to its fields
    // rebuilds it. Passing openURL_ replaces the footer's default opener.
    footer_ = new UsageAccountFooter(snapshot_, this);
    footer_->setOpenURL(openURL_);
    stack_->addWidget(footer_);
    footer_->show();
}

}  // namespace tallyglass
