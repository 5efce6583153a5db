#pragma once

#include <QScrollArea>

class QScrollBar;

namespace tallyglass {

// The vertical scroller around the provider card. Transparent, so the atmosphere shows
// through, and with a thin scroll bar laid over the right-hand padding instead of taking
// width from the content: the card keeps the column's width whether it scrolls or not.
// The bar is shown only when there is something to scroll.
class PanelScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit PanelScrollArea(QWidget* parent = nullptr);

    // The bar the user sees (the area's own one is never shown).
    QScrollBar* indicator() const { return indicator_; }
    // Keeps the bar hidden whatever the range, while the content is being swapped: the
    // range then belongs to neither the old content nor the new height, and the bar would
    // flash. Releasing it shows it again if there is something to scroll.
    void setIndicatorHeld(bool held);

    static constexpr int indicatorWidth = 6;
    static constexpr int indicatorInset = 3;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncIndicator();

    QScrollBar* indicator_;
    bool held_ = false;
};

}  // namespace tallyglass
