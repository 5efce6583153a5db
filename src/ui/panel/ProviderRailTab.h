#pragma once

#include <QColor>
#include "ui/controls/PanelButton.h"

#include "model/ProviderID.h"

namespace tallyglass {

class TextRoll;

// One service on the provider rail: its symbol over its headline figure. The whole tab is
// the click target. The rail draws the tab's background (a selected tab's glow reaches
// beyond the tab) and tells the tab how selected it is, which blends its colours while
// the selection moves.
class ProviderRailTab : public PanelButton {
    Q_OBJECT

public:
    ProviderRailTab(ProviderID provider, QWidget* parent = nullptr);
    ~ProviderRailTab() override;

    ProviderID provider() const { return provider_; }

    QString headline() const;
    // The new figure rolls in when the tab is visible.
    void setHeadline(const QString& headline);
    bool isHeadlineRolling() const;

    // The headline's colour while unselected (ProviderRailText::tint); a warning or
    // critical colour stays when the tab is selected.
    QColor tint() const { return tint_; }
    void setTint(const QColor& tint);

    // 0 unselected … 1 selected.
    qreal selectionWeight() const { return selectionWeight_; }
    void setSelectionWeight(qreal weight);

    // The glyph and headline colours at the tab's current weight.
    QColor symbolColor() const;
    QColor headlineColor() const;

    static int preferredHeight();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal symbolSize = 14;
    static constexpr qreal stackSpacing = 5;
    static constexpr qreal verticalPadding = 10;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProviderID provider_;
    QString glyph_;
    TextRoll* headline_;
    QColor tint_;
    qreal selectionWeight_ = 0;
};

}  // namespace tallyglass
