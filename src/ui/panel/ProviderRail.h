#pragma once

#include <QWidget>

#include "model/ProviderID.h"

#include <array>

class QVariantAnimation;

namespace tallyglass {

class AppModel;
class ProviderRailTab;

// One tab per service in the services' fixed order (allProviderIDs), each with the
// share left of its most pressing window. Bound to the model's selected tab both ways: a
// click selects the service, and a change from elsewhere moves the highlight, which fades
// from the old tab to the new one.
//
// The widget spans the panel's full width and reaches up into the padding above it: the
// selected tab's glow spreads beyond the tab, and a widget can only draw inside itself.
// The owner places it `glowRoom` points above where the row starts.
class ProviderRail : public QWidget {
    Q_OBJECT

public:
    ProviderRail(AppModel& model, QWidget* parent = nullptr);

    ProviderID selection() const { return selection_; }
    ProviderRailTab* tab(ProviderID id) const;
    bool isAnimating() const;

    // The height of the rail's row in the column (tabs plus the padding below them).
    static int rowHeight();
    QSize sizeHint() const override;

    static constexpr const auto& order = allProviderIDs;
    static constexpr int glowRoom = 14;
    static constexpr int sidePadding = 18;
    static constexpr int bottomPadding = 16;
    static constexpr int spacing = 6;
    static constexpr qreal cornerRadius = 13;
    static constexpr qreal glowRadius = 11;
    static constexpr int selectionMilliseconds = 280;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutTabs();
    void select(ProviderID id);
    void refreshTab(ProviderID id);
    void refreshTints();

    AppModel& model_;
    std::array<ProviderRailTab*, allProviderIDs.size()> tabs_{};

    ProviderID selection_;
    std::array<qreal, 4> weightsFrom_{};
    QVariantAnimation* animation_;
};

}  // namespace tallyglass
