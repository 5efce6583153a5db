/*
 * Wraps a QScrollArea whose own vertical bar stays hidden, and lays a separate styled QScrollBar
 * over the area's right edge. Two valueChanged connections keep the overlay and the hidden bar at
 * the same position. syncIndicator copies the range and steps on rangeChanged and on every resize.
 * The held flag suppresses the overlay's visibility while it is set.
 */
#include "ui/controls/PanelScrollArea.h"

#include <QScrollBar>

namespace tallyglass {

PanelScrollArea::PanelScrollArea(QWidget* parent)
    : QScrollArea(parent), indicator_(new QScrollBar(Qt::Vertical, this)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area's own bar would narrow the viewport; it still tracks the range, which the
    // indicator mirrors.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area does not resize the content to the viewport, so the content keeps its own size.
    setWidgetResizable(false);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    indicator_->setObjectName(QStringLiteral("panelScrollIndicator"));
    indicator_->setCursor(Qt::ArrowCursor);
    // White at low opacities reads on every theme's dark glass.
    indicator_->setStyleSheet(QStringLiteral(
        "QScrollBar#panelScrollIndicator { background: transparent; width: 6px; margin: 0; border: none; }"
        "QScrollBar#panelScrollIndicator::handle:vertical { background: rgba(255, 255, 255, 46);"
        " border-radius: 3px; min-height: 24px; }"
        "QScrollBar#panelScrollIndicator::handle:vertical:hover,"
        " QScrollBar#panelScrollIndicator::handle:vertical:pressed { background: rgba(255, 255, 255, 90); }"
        "QScrollBar#panelScrollIndicator::add-line, QScrollBar#panelScrollIndicator::sub-line"
        " { height: 0; border: none; background: transparent; }"
        "QScrollBar#panelScrollIndicator::add-page, QScrollBar#panelScrollIndicator::sub-page"
        " { background: transparent; }"));

    QScrollBar* own = verticalScrollBar();
    connect(own, &QScrollBar::rangeChanged, this, &PanelScrollArea::syncIndicator);
    connect(own, &QScrollBar::valueChanged, indicator_, &QScrollBar::setValue);
    // The two-way link does not loop, because a slider's setValue emits valueChanged only when the
    // value actually changes.
    connect(indicator_, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    // Gives the overlay its starting range, so it begins hidden while there is nothing to scroll.
    syncIndicator();
}

void PanelScrollArea::syncIndicator() {
    const QScrollBar* own = verticalScrollBar();
    indicator_->setRange(own->minimum(), own->maximum());
    indicator_->setPageStep(own->pageStep());
    indicator_->setSingleStep(own->singleStep());
    indicator_->setValue(own->value());
    // Shown only when not held and the range is non-empty; with minimum 0 and maximum 0 it is
    // hidden.
    indicator_->setVisible(!held_ && own->maximum() > own->minimum());
}

void PanelScrollArea::setIndicatorHeld(bool held) {
    // Repeating the current state skips a redundant sync.
    if (held == held_) return;
    held_ = held;
    syncIndicator();
}

void PanelScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Pins the bar inset from the right edge at full height: at width 300 it spans x 291 to 297.
    indicator_->setGeometry(width() - indicatorInset - indicatorWidth, 0, indicatorWidth, height());
    // Keeps the bar stacked above the viewport so the content never paints over it.
    indicator_->raise();
    syncIndicator();
}

}  // namespace tallyglass
